/*
 * A bold label that shows the round's whole seconds left followed by the short seconds unit, or
 * nothing at all.
 */
#include "client/ui/RoundCountdown.h"

#include "client/core/ClientTexts.h"
#include "client/core/LineText.h"

namespace dv::client {

using linetext::S;

RoundCountdown::RoundCountdown(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("labTimeLeft"));
    setToolTip(S(text::kTimeLeftTip));
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

void RoundCountdown::ShowSecondsLeft(int seconds)
{
    // Any negative count, such as -1, empties the label; 0 still shows as a number with the unit.
    setText(seconds < 0 ? QString() : QString::number(seconds) + S(text::kSecondsShort));
}

} // namespace dv::client
