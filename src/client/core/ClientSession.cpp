/*
 * Runs one connection from connect to close and routes every server frame to its handler. The
 * constructor registers the session's own three words, then each part's routes in a fixed order,
 * then the drawing callback. Arriving bytes collect in the FrameReader, and each whole frame is
 * dispatched in turn. CloseSocket bumps a generation counter, which stops the handling of frames
 * left from a connection that a handler ended. Every end of a connection runs CloseSocket and then
 * ResetAfterConnection, which clears the id, the artist, the players and the game button state.
 */
#include "client/core/ClientSession.h"

#include "client/core/ClientTexts.h"
#include "client/core/LineText.h"

#include "shared/Messages.h"
#include "shared/Version.h"

namespace dv::client {

using namespace msg;
namespace t = text;
namespace in = s2c::field;
using namespace linetext;

ClientSession::ClientSession(ClientTransport& transport, ClientView& view, TimerFactory& timers,
                             RandomSource& random)
    : m_transport(transport), m_panel(view), m_padLink(timers, random, m_link, m_chat, m_players),
      m_podium(timers), m_extras(m_link, m_panel, m_chat, m_players, timers),
      m_login(m_link, m_panel, m_state, m_chat, m_padLink, m_extras, view),
      m_room(m_link, m_panel, m_state, m_chat, m_padLink, m_players, m_podium, view)
{
    m_routes.Add(s2c::OldVersion, this, &ClientSession::HandleOldVersion);
    m_routes.Add(s2c::ServerQuit, this, &ClientSession::HandleServerQuit);
    m_routes.Add(s2c::Ping, this, &ClientSession::HandlePing);
    m_login.AddRoutes(m_routes);
    m_room.AddRoutes(m_routes);
    m_chat.AddRoutes(m_routes);
    m_extras.AddRoutes(m_routes); // follows some of the room's words: after the room
    m_routes.AddDrawing([this](DrawCode code, QByteArrayView data) { m_padLink.ReplayDrawing(code, data); });
}

// ---- connection commands ----------------------------------------------------------

void ClientSession::ConnectToServer(const QByteArray& host, bool disablePad)
{
    // A socket that is open, pending or resolving is closed first. The reset with true also sets
    // the game button back to its face colour.
    if (m_transport.state() != SocketState::Closed) {
        CloseSocket();
        // No Close event follows a close we asked for: leave the old room
        // here, or its players would stay listed in the new one.
        ResetAfterConnection(true);
    }
    // After the reset, which hands the pad back for practice.
    if (disablePad)
        m_panel.controls.picPad = false;
    m_panel.phase = ConnectionPhase::Connecting;
    m_panel.NewRole();
    m_login.SetHost(host);
    m_panel.Changed();
    m_chat.AddChatLine(S(t::kSystem), S(t::kConnectingTo) + W(host) + S(t::kConnectingEnd), colour::kBlack);
    m_transport.connectToHost(host);
}

void ClientSession::Disconnect()
{
    // This goes through the link, so nothing is sent while not connected. The socket stays open
    // until the server's close arrives as OnClose.
    m_link.Send(Build(c2s::Part, {t::kQuitting}));
}

// ---- socket events ----------------------------------------------------------------

void ClientSession::OnConnect()
{
    m_chat.AddChatLine(S(t::kSystem), S(t::kConnected), colour::kBlack);
    // The controls are set and Changed is announced before the greeting goes out, so the windows
    // already show the login phase when the server answers.
    m_panel.controls.mCONNECT = false;
    m_panel.controls.picPad = true;
    m_panel.phase = ConnectionPhase::LoggingIn;
    m_panel.NewRole();
    m_panel.Changed();
    m_link.Send(Build(c2s::Greeting, {VersionText()}));
}

void ClientSession::OnDataArrival(QByteArrayView bytes)
{
    // The lambda always asks for more, so every whole frame held is handled unless one of them
    // ends the connection.
    if (TakeArrival(bytes))
        HandleFrames([] { return true; });
}

bool ClientSession::TakeArrival(QByteArrayView bytes)
{
    // On an overflow nothing from this arrival is handled. EndWithError closes the socket, which
    // also discards what the reader held.
    if (m_reader.feed(bytes) == FrameReader::FeedResult::Overflow) {
        EndWithError(S(t::kReceiveOverflow));
        return false;
    }
    return true;
}

bool ClientSession::HandleFrames(const std::function<bool()>& more)
{
    // Example: frame 2 of 5 is the old-version word. Its handler reaches CloseSocket, the
    // generation goes from n to n+1, and frames 3 to 5 are never dispatched.
    const std::uint64_t generation = m_connectionGeneration;
    do {
        const std::optional<QByteArrayView> frame = m_reader.nextView();
        // With no whole frame left the result is false, so a stepping shell knows it stopped for
        // want of frames rather than because `more` said stop.
        if (!frame)
            return false;
        HandleServerMessage(*frame);
        if (generation != m_connectionGeneration)
            return false;  // the frame ended the connection; what followed it is dropped
    } while (more());
    return true;
}

void ClientSession::OnClose()
{
    // Besides the transport's Close event, this also serves the old-version and server-quit
    // handlers, because a close the client asks for brings no Close event.
    CloseSocket();
    EndConnection();
}

void ClientSession::EndConnection()
{
    m_chat.AddChatLine(S(t::kSystem), S(t::kDisconnected), colour::kRed);
    ResetAfterConnection(true);
}

void ClientSession::OnError(int number, const QString& description)
{
    // Example: number 10060 with description "timed out" matches neither case and gives "Socket
    // Error [10060] - timed out.".
    QString message;
    switch (number) {
    case 10061:
        message = S(t::kRefused);
        break;
    case 11001:
    case 11004:
        message = S(t::kHostNotFound);
        break;
    default:
        message = S(t::kSocketError) + QString::number(number) + QStringLiteral("] - ") + description +
                  QLatin1Char('.');
    }
    EndWithError(message);
}

void ClientSession::EndWithError(const QString& message)
{
    // The pad is handed back for practice. Passing false leaves the game button's colour as it
    // was, unlike the Close path.
    m_panel.controls.picPad = true;
    CloseSocket();
    m_chat.AddChatLine(S(t::kSystem), message, colour::kRed);
    ResetAfterConnection(false);
}

void ClientSession::CloseSocket()
{
    // The steps run in this order: close, drop the unread bytes, bump the generation so
    // HandleFrames stops, stamp a new role so open questions in the windows lapse, and forget
    // word-list requests so late answers reach no dialog.
    m_transport.close();
    m_reader.discardRest();
    ++m_connectionGeneration;
    m_panel.NewRole();
    m_room.ForgetWordListRequests();
}

void ClientSession::ResetAfterConnection(bool resetButtonColour)
{
    m_state.SetMyUserId(0);
    m_room.SetArtist(0);
    m_panel.SetChatInputs(true);
    m_players.Clear();
    ControlStates& controls = m_panel.controls;
    controls.gameButtonCaption = t::kSetupGame;
    if (resetButtonColour)
        controls.gameButtonColour = ButtonColour::Face;
    controls.cmdStartGameSkipGo = false;
    controls.chkAutoSkipGo = false;
    controls.mDISCONNECT = false;
    controls.mCONNECT = true;
    // Offline the player can practise again, loaded pictures included.
    controls.mLOADIMAGE = true;
    // The phase, pad and extras are all reset before the single Changed, so the windows redraw
    // once with the offline state.
    m_panel.phase = ConnectionPhase::Offline;
    m_padLink.ConnectionEnded();
    m_extras.Reset();
    m_panel.Changed();
}

// ---- the connection's own messages ---------------------------------------------------

void ClientSession::HandleOldVersion(const Fields&)
{
    const QByteArray& page = m_state.options().downloadPage;
    // With no page set, the line reads as kOldVersion, then "to download the latest version. ",
    // then the note on which Links key to add.
    const QString whereToGo = page.isEmpty() ? S(t::kOldVersionNoDownload) + S(t::kDownloadNotConfigured)
                                             : S(t::kOldVersionGoTo) + W(page) + S(t::kOldVersionDownload);
    m_chat.AddChatLine(S(t::kSystem), S(t::kOldVersion) + whereToGo, colour::kBrownRed);
    OnClose();
}

void ClientSession::HandleServerQuit(const Fields& fields)
{
    // Shown under the ADMINISTRATOR speaker as "Server has quit: <text>.", in red.
    m_chat.AddChatLine(S(t::kAdministrator), S(t::kServerHasQuit) + W(fields[in::kText]) + QLatin1Char('.'),
                       colour::kRed);
    OnClose();
}

void ClientSession::HandlePing(const Fields&)
{
    // A ping is answered at once with a Pong that has no fields.
    m_link.Send(Build(c2s::Pong));
}

} // namespace dv::client
