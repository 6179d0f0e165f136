#pragma once
// The deny dialog: the message that clients connecting in Deny mode get
// before they are disconnected. Accept puts the server in Deny mode with it;
// Cancel (or closing the dialog) goes back to Accept.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dv {

class Dialogs;
class ServerCore;

class wDenyMsg : public QDialog {
    Q_OBJECT
public:
    wDenyMsg(ServerCore& core, Dialogs& dialogs, const QString& denyMessage, QWidget* parent = nullptr);

    // Closes without an answer: the operator chose another state meanwhile.
    void dismiss();

    QLabel* labInformation = nullptr;
    QLabel* labInfoMsg = nullptr;
    QLabel* imgInformation = nullptr;
    QLineEdit* txtDenyMessage = nullptr;
    QPushButton* cmdAccept = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Every way the dialog ends comes here (buttons, close box, Escape).
    void done(int result) override;

private:
    void onAccept();
    void onCancel();

    ServerCore& m_core;
    Dialogs& m_dialogs;
    bool m_answered = false;
};

} // namespace dv
