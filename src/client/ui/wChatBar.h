#pragma once
// The floating chat bar: the transcript, a chat input and the player list in
// a window of their own, while the main window is shortened to the room
// information and the pad. It shows the session's transcript (the main
// window lets go of it meanwhile) and the players' second view; the main
// window opens and closes it.

#include "client/ui/ChatControls.h"

#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

namespace dv::client {

class ChatInputBox;
class ChatSender;
class ClientSession;

class wChatBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthTwips = 8730;
    static constexpr int kHeightTwips = 1695;

    // A window of its own owned by the main window; deleted when closed.
    wChatBar(ClientSession& session, ChatSender& sender, QWidget* mainWindow);
    ~wChatBar() override;

    TranscriptBox* rtbChat = nullptr;
    QLineEdit* txtChat = nullptr;
    QTreeView* lvwUsers = nullptr;

    ChatInputBox& input() { return *m_input; }

Q_SIGNALS:
    // The window is closing, by its close box or by the program.
    void closing();
    // Right button released over the list, at this screen position.
    void userMenuRequested(const QPoint& globalPosition);
    void userInformationRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void release();

    ClientSession& m_session;
    ChatInputBox* m_input = nullptr;
    bool m_released = false;
};

} // namespace dv::client
