/*
 * Sends typed lines and keeps each input box's recall slot. SendChatLine checks three things in
 * turn: a slash command, the connection, and the repeat guard. Only a line that passes all three
 * goes out as "Say" and becomes lastSentChat.
 */
#include "client/core/ChatInput.h"

#include "client/core/ClientSession.h"
#include "client/core/ClientTexts.h"
#include "client/core/UserCommands.h"

#include "shared/Messages.h"
#include "shared/Text.h"

namespace dv::client {

namespace t = text;

ChatSender::ChatSender(ClientSession& session, UserCommands& commands) : m_session(session), m_commands(commands) {}

void ChatSender::SendChatLine(const QByteArray& line)
{
    if (line.startsWith('/')) {
        m_commands.DoUserCommand(line);
        return;
    }
    if (!m_session.IsConnected()) {
        m_session.chat().AddChatLine(QLatin1String(t::kSystem), QLatin1String(t::kNotConnected),
                                     colour::kBlack);
        return;
    }
    // With kMaxRepeats at 3, a new line sets the count to 0 and identical ones give 1, 2 and 3, so
    // the fourth is refused. The count keeps rising for every further copy.
    repeatCount = line == lastSentChat ? repeatCount + 1 : 0;
    if (repeatCount >= kMaxRepeats) {
        m_session.chat().AddChatLine(QLatin1String(t::kSystem), QLatin1String(t::kRepeatRefused),
                                     colour::kRed);
        return;
    }
    lastSentChat = line;
    m_session.SendToServer(msg::Build(msg::c2s::Say, {line}));
}

bool ChatInput::Enter(const QString& text)
{
    if (text.isEmpty())
        return false;
    m_sender.SendChatLine(ToWire(text));
    recallSlot = text;
    return true;
}

// A swap, not a history: two Ups in a row bring the first text back.
QString ChatInput::Recall(const QString& text)
{
    QString shown = recallSlot;
    recallSlot = text;
    return shown;
}

} // namespace dv::client
