#pragma once
// The login: the greeting answered with the user record, "USEROK" with the
// password, "PASSOK" with the request for the player list, the server's
// offer of extensions answered, and "ULISTEND" taking the player into the
// room. The room's players arrive in between (Room).

#include "client/core/MessageRoutes.h"

#include <QByteArray>
#include <QHash>

namespace dv::client {

class Chat;
class ClientState;
class GameExtras;
class ClientView;
class ControlPanel;
class PadLink;
class ServerLink;

class LoginFlow {
public:
    LoginFlow(ServerLink& link, ControlPanel& panel, ClientState& state, Chat& chat, PadLink& padLink,
              GameExtras& extras, ClientView& view);

    void AddRoutes(MessageRoutes& routes);

    // The host the next login is to; its rejoin token goes with that login.
    void SetHost(const QByteArray& host) { m_host = host; }
    const QByteArray& serverMotd() const { return m_serverMotd; }

private:
    void HandleServerGreeting(const Fields&);
    void HandleUserOk(const Fields&);
    void HandlePassOk(const Fields&);
    // Beyond the original protocol: answers the server's offer (Extensions.h).
    void HandleExtOffer(const Fields&);
    void FinishLogin(const Fields&);

    ServerLink& m_link;
    ControlPanel& m_panel;
    ClientState& m_state;
    Chat& m_chat;
    PadLink& m_padLink;
    GameExtras& m_extras;
    ClientView& m_view;
    QByteArray m_serverMotd;
    // The host of the connection, and the rejoin token each host offered
    // this client last: presented when it logs in there again, so a dropped
    // player gets its score back.
    QByteArray m_host;
    QHash<QByteArray, QByteArray> m_rejoinTokens;
};

} // namespace dv::client
