/*
 * Builds the deny-message dialog and reports its outcome to the core. The constructor lays out a
 * fixed-size box: an information icon, two labels, a line edit holding the current deny message,
 * and Accept and Cancel buttons. Accept passes the edited text to the core through
 * confirmDenyMessage. Cancel calls cancelDeny. dismiss closes the dialog without calling the core.
 * Each of these sets m_answered before close(), and done() calls cancelDeny only when none of them
 * has.
 */
#include "server/ui/wDenyMsg.h"

#include "server/ui/ConsoleTexts.h"
#include "shared/services/Dialogs.h"
#include "server/core/ServerCore.h"
#include "shared/Text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace dv {

// CustomizeWindowHint with only the title and close hints leaves the window a title and a close
// box, and no other frame buttons.
wDenyMsg::wDenyMsg(ServerCore& core, Dialogs& dialogs, const QString& denyMessage, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_core(core), m_dialogs(dialogs)
{
    setObjectName("wDenyMsg");
    setWindowTitle(console::kDenyCaption);
    // The dialog deletes itself once closed. The main window holds it through a QPointer, which
    // then reads null.
    setAttribute(Qt::WA_DeleteOnClose);

    imgInformation = new QLabel(this);
    imgInformation->setObjectName("imgInformation");
    imgInformation->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    imgInformation->setToolTip(console::kDenyImageTip);
    imgInformation->setAlignment(Qt::AlignTop);

    labInformation = new QLabel(console::kDenyInformation, this);
    labInformation->setObjectName("labInformation");
    labInformation->setWordWrap(true);
    labInformation->setMinimumWidth(400);
    labInfoMsg = new QLabel(console::kDenyInfoMsg, this);
    labInfoMsg->setObjectName("labInfoMsg");
    labInfoMsg->setWordWrap(true);

    txtDenyMessage = new QLineEdit(denyMessage, this);
    txtDenyMessage->setObjectName("txtDenyMessage");
    txtDenyMessage->setAlignment(Qt::AlignCenter);
    // With the old message selected, the first keystroke replaces all of it.
    txtDenyMessage->selectAll();

    cmdAccept = new QPushButton(console::kDenyAccept, this);
    cmdAccept->setObjectName("cmdAccept");
    cmdAccept->setToolTip(console::kDenyAcceptTip);
    // As the default button, Accept is what Enter presses.
    cmdAccept->setDefault(true);
    cmdCancel = new QPushButton(console::kDenyCancel, this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setToolTip(console::kDenyCancelTip);
    connect(cmdAccept, &QPushButton::clicked, this, &wDenyMsg::onAccept);
    connect(cmdCancel, &QPushButton::clicked, this, &wDenyMsg::onCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAccept);
    buttons->addWidget(cmdCancel);
    auto* layout = new QGridLayout(this);
    layout->addWidget(imgInformation, 0, 0, 2, 1);
    layout->addWidget(labInformation, 0, 1);
    layout->addWidget(labInfoMsg, 1, 1);
    layout->addWidget(txtDenyMessage, 2, 0, 1, 2);
    layout->addLayout(buttons, 3, 0, 1, 2);
    // The dialog takes its contents' size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void wDenyMsg::onAccept()
{
    // The core refuses a blank message and changes nothing; the dialog stays.
    if (!m_core.confirmDenyMessage(ToWire(txtDenyMessage->text()))) {
        m_dialogs.warning(this, console::kDenyBlankTitle, console::kDenyBlankText);
        return;
    }
    // This is set before close() so that done() does not cancel the deny message just confirmed.
    m_answered = true;
    close();
}

void wDenyMsg::onCancel()
{
    // This is set first so that done() does not call cancelDeny a second time.
    m_answered = true;
    m_core.cancelDeny();
    close();
}

void wDenyMsg::dismiss()
{
    // The core is left alone: its state has already moved away from Deny.
    m_answered = true;
    close();
}

void wDenyMsg::done(int result)
{
    // Ending without an answer must not leave Deny checked with nothing set.
    if (!m_answered) {
        m_answered = true;
        m_core.cancelDeny();
    }
    // The base class hides the dialog, and WA_DeleteOnClose then frees it.
    QDialog::done(result);
}

} // namespace dv
