/*
 * Shows the reserved-nickname box through the given Dialogs, with one title and one message in
 * both forms; only the closing sentence and the buttons differ.
 */
#include "client/ui/NicknameMessage.h"

#include "client/core/ClientTexts.h"
#include "shared/services/Dialogs.h"

namespace dv::client {

bool ShowReservedNicknameMessage(QWidget* parent, ReservedNicknameForm form, Dialogs& dialogs)
{
    const QString title = QLatin1String(text::kReservedTitle);
    const QString message = QLatin1String(text::kReservedText);
    if (form == ReservedNicknameForm::Ok) {
        dialogs.warning(parent, title, message + QLatin1String(text::kReservedOk));
        // The OK form offers no choice, so it always reports false.
        return false;
    }
    return dialogs.askYesNoWarning(parent, title, message + QLatin1String(text::kReservedYesNo));
}

} // namespace dv::client
