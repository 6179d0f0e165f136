#pragma once
// The chat inputs: Enter sends the typed line as chat, runs it as a slash
// command, or says why it cannot be sent; Up swaps the box's text with its
// recall slot. Every input (the main window's and the chat bar's) sends
// through the one ChatSender, so its repeat guard counts lines from both.

#include <QByteArray>
#include <QString>

namespace dv::client {

class ClientSession;
class UserCommands;

class ChatSender {
public:
    // The fourth identical line in a row is refused, and every further one.
    static constexpr int kMaxRepeats = 3;

    ChatSender(ClientSession& session, UserCommands& commands);

    // A typed line that is not empty: a slash command, "SAY" while
    // connected, or the line that says it cannot be sent.
    void SendChatLine(const QByteArray& line);

    UserCommands& commands() { return m_commands; }

    // The last line sent with "SAY" and how often it was repeated since.
    // Slash commands and refused lines leave both as they are, so two
    // identical lines around a command still count as consecutive.
    QByteArray lastSentChat;
    int repeatCount = 0;

private:
    ClientSession& m_session;
    UserCommands& m_commands;
};

// One input box's keys and its recall slot.
class ChatInput {
public:
    explicit ChatInput(ChatSender& sender) : m_sender(sender) {}

    // Enter with the box's text. False when the box is empty (nothing
    // happens); otherwise the line is handled, stored for recall, and the
    // box is to be emptied.
    bool Enter(const QString& text);

    // Up: returns the text the box shows next and stores what it showed.
    QString Recall(const QString& text);

    QString recallSlot;

private:
    ChatSender& m_sender;
};

} // namespace dv::client
