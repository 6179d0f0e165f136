#pragma once
// The chat: the one transcript every line the client tells the player goes
// into, the messages that only write lines (chat, actions, notices, the
// operator's words), and whether the chat bar floats. The bar shows the
// transcript while it floats and the main window otherwise.

#include "client/core/MessageRoutes.h"
#include "client/core/Transcript.h"

namespace dv::client {

class HeldColoursView;
class PlayerList;
class ServerLink;

class Chat {
public:
    Chat(ServerLink& link, const PlayerList& players, HeldColoursView& barPlayers);

    void AddRoutes(MessageRoutes& routes);

    void AddChatLine(const QString& speaker, const QString& message, const QColor& colour,
                     ChatForm form = ChatForm::Bracketed);
    Transcript& transcript() { return m_transcript; }
    const Transcript& transcript() const { return m_transcript; }

    // Floating shows the players in the bar's view without their colours
    // (each shows once it is set again); the transcript is the same in
    // either place.
    void FloatChatBar();
    void DockChatBar();
    bool chatBarFloats() const { return m_chatBarFloats; }

private:
    void HandleSay(const Fields&);
    void HandleUserAction(const Fields&);
    void HandleKickInfo(const Fields&);
    void HandleNotice(const Fields&);
    void HandleServerMessageText(const Fields&);
    void HandleKickOp(const Fields&);

    ServerLink& m_link;
    const PlayerList& m_players;
    HeldColoursView& m_barPlayers;
    Transcript m_transcript;
    bool m_chatBarFloats = false;
};

} // namespace dv::client
