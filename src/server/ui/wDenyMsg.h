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

    QLabel* labInformation = nullptr;
    QLabel* labInfoMsg = nullptr;
    QLabel* imgInformation = nullptr;
    QLineEdit* txtDenyMessage = nullptr;
    QPushButton* cmdAccept = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void onAccept();
    void onCancel();

    ServerCore& m_core;
    Dialogs& m_dialogs;
    bool m_answered = false;
};

} // namespace dv
