#pragma once
// The client's session: one object per client (so a test can hold two),
// wiring its parts to the connection. It owns the connection's life from
// connect to close and the table from command word to handler; the parts
// handle the messages:
//   LoginFlow  greeting to "ULISTEND"
//   Room       players, admin and the game as this player follows it
//   Chat       the transcript and the messages that only write lines
//   PadLink    the pad's drawing out to the wire and the others' replayed
//   GameExtras the game beyond the original protocol, where the server offers it
// ClientState holds this player (profile, settings, id); ControlPanel what
// the windows show of the controls and labels.
// Every end of a connection empties the player list and resets the game
// button; the room labels keep their last values.

#include "client/core/Chat.h"
#include "client/core/ClientPorts.h"
#include "client/core/ClientState.h"
#include "client/core/ControlPanel.h"
#include "client/core/GameExtras.h"
#include "client/core/LoginFlow.h"
#include "client/core/MessageRoutes.h"
#include "client/core/NicknameFilter.h"
#include "client/core/PadLink.h"
#include "client/core/Podium.h"
#include "client/core/PlayerList.h"
#include "client/core/PlayerListModel.h"
#include "client/core/Room.h"
#include "client/core/ServerLink.h"

#include "shared/FrameReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace dv::client {

class ClientSession {
public:
    // The timers and the random source serve the drawing pad (the clear
    // confirmation, the spray).
    ClientSession(ClientTransport& transport, ClientView& view, TimerFactory& timers, RandomSource& random);
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // ---- the parts ----
    ClientState& state() { return m_state; }
    const ClientState& state() const { return m_state; }
    const LoginFlow& login() const { return m_login; }
    Room& room() { return m_room; }
    const Room& room() const { return m_room; }
    Chat& chat() { return m_chat; }
    PadLink& padLink() { return m_padLink; }
    GameExtras& extras() { return m_extras; }
    const GameExtras& extras() const { return m_extras; }
    DrawingPad& pad() { return m_padLink.pad(); }
    AlbumRecorder& album() { return m_padLink.album(); }
    // The three best, shown for a while after the winner.
    Podium& podium() { return m_podium; }
    PlayerList& players() { return m_players; }
    // The players as the main window's list and the floating chat bar's show them.
    PlayerListModel& playerModel() { return m_playerModel; }
    HeldColoursView& barPlayers() { return m_barPlayers; }
    NicknameFilter& nicknameFilter() { return m_filter; }
    const NicknameFilter& nicknameFilter() const { return m_filter; }

    // ---- what the windows show ----
    ConnectionPhase phase() const { return m_panel.phase; }
    // Changes whenever this player's part changes: a connection starts or
    // ends, an artist is named, the game stops. A window that asks the
    // player something (a colour, a file) reads it first and uses the answer
    // only while it still reads the same.
    std::uint64_t roleStamp() const { return m_panel.roleStamp; }
    const ControlStates& controls() const { return m_panel.controls; }
    const RoomLabels& labels() const { return m_panel.labels; }

    // ---- sending ----
    // Sends one whole frame; nothing is sent while the socket is not connected.
    void SendToServer(const QByteArray& frame) { m_link.Send(frame); }
    bool IsConnected() const { return m_link.IsConnected(); }
    SocketState socketState() const { return m_link.state(); }

    // ---- connection commands ----
    // Connect to a server: disable the pad (the server browser does, the
    // connect command does not), close any connection, say where we connect
    // to, and start connecting.
    void ConnectToServer(const QByteArray& host, bool disablePad = true);
    // "Disconnect": the server closes the connection in answer.
    void Disconnect();

    // ---- socket events ----
    void OnConnect();
    // Takes an arrival and handles every whole frame it completes.
    void OnDataArrival(QByteArrayView bytes);
    // The same in steps, for a shell that gives its event loop a turn during
    // a burst: TakeArrival holds the bytes (false when they overflowed the
    // receive buffer and the connection ended); HandleFrames handles the
    // frames held, in order, at least one and then as long as `more` says,
    // and is true when it stopped for `more` rather than for want of frames.
    bool TakeArrival(QByteArrayView bytes);
    bool HandleFrames(const std::function<bool()>& more);
    void OnClose();
    void OnError(int number, const QString& description);

    // ---- the dispatcher ----
    void HandleServerMessage(QByteArrayView frame) { m_routes.Dispatch(frame); }
    // Whether a command word has a handler (drawing codes included).
    bool Handles(QByteArrayView word) const { return m_routes.Handles(word); }

private:
    // The connection's own messages.
    void HandleOldVersion(const Fields&);
    void HandleServerQuit(const Fields&);
    void HandlePing(const Fields&);

    void CloseSocket();
    // Steps shared by the Close and Error events once the socket is closed.
    void ResetAfterConnection(bool resetButtonColour);
    void EndConnection();  // the Close event's effect, after the socket closed
    // The Error event's effect with the line to show.
    void EndWithError(const QString& message);

    ClientTransport& m_transport;
    ServerLink m_link{m_transport};
    ControlPanel m_panel;
    ClientState m_state;
    PlayerList m_players;
    PlayerListModel m_playerModel{m_players};
    HeldColoursView m_barPlayers{m_playerModel};
    NicknameFilter m_filter;
    Chat m_chat{m_link, m_players, m_barPlayers};
    PadLink m_padLink;
    Podium m_podium;
    GameExtras m_extras;
    LoginFlow m_login;
    Room m_room;
    MessageRoutes m_routes;
    FrameReader m_reader;
    // Bumped whenever the socket is closed, so frames left over from an
    // ended connection are never handled.
    std::uint64_t m_connectionGeneration = 0;
};

} // namespace dv::client
