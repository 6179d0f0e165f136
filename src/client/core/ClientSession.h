#pragma once
// The client's session: its state (one object, so a test can hold two
// clients), the connection's life from connect to close, the login, and
// HandleServerMessage, the one table from command word to handler.
//
// Phases of the connection and the controls they drive:
//   Offline     start; Close or Error event; "OLDVERSION"; "SERVERQUIT"
//   Connecting  ConnectToServer (the pad is disabled)
//   LoggingIn   OnConnect: greeting sent, Connect disabled, pad enabled
//   InRoom      "ULISTEND" (FinishLogin): Disconnect and Auto-Skip Go enabled
// Every end of a connection empties the player list and resets the game
// button; the room labels keep their last values.

#include "client/core/ClientPorts.h"
#include "client/core/ClientSettings.h"
#include "client/core/DrawingPad.h"
#include "client/core/NicknameFilter.h"
#include "client/core/PlayerList.h"
#include "client/core/PlayerListModel.h"
#include "client/core/Transcript.h"

#include "shared/Drawing.h"
#include "shared/FrameReader.h"
#include "shared/Messages.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace dv::client {

enum class ConnectionPhase { Offline, Connecting, LoggingIn, InRoom };

enum class ButtonColour { Face, Green, Red };

// Enabled state of each control the session drives, by control name.
struct ControlStates {
    bool mCONNECT = true;
    bool mDISCONNECT = false;
    bool mLOADIMAGE = true;
    bool mADMINISTRATE = false;
    bool picPad = true;
    bool tbrTools = true;
    bool tbrBrushes = true;
    bool fraPalette = true;
    bool chkAutoSkipGo = false;
    bool txtChat = true;
    // The floating chat bar's input follows the main window's input: off
    // while this player is the artist, on again at the end of a round or game.
    bool chatBarInput = true;
    // The game button: caption, colour and enabled state.
    QByteArray gameButtonCaption = "Setup Game...";
    ButtonColour gameButtonColour = ButtonColour::Face;
    bool cmdStartGameSkipGo = false;

    bool operator==(const ControlStates&) const = default;
};

// Captions of the room labels (the room and word labels also use them as
// their tool tips).
struct RoomLabels {
    QByteArray labRoomName = " -";
    QByteArray labAdmin = " -";
    QByteArray labWord = " -";
    QByteArray labRounds = " -";

    bool operator==(const RoomLabels&) const = default;
};

// The client's global values, named as the design names them.
struct ClientState : Profile {
    std::int32_t myUserId = 0;
    std::int32_t adminUserId = 0;
    std::int32_t artistUserId = 0;
    QByteArray artistName;
    QByteArray serverMotd;
    SoundSwitches soundSwitches{};
    bool autoSkipGoChecked = false;  // the "Auto-Skip Go" check mark: the user record's away flag
};

class ClientSession : public ClientState {
public:
    // The timers and the random source serve the drawing pad (the clear
    // confirmation, the spray).
    ClientSession(ClientTransport& transport, ClientView& view, TimerFactory& timers, RandomSource& random);

    // ---- settings and profile ----
    QString settingsPath;
    ClientOptions options;
    void SaveProfile() const;

    // ---- sending ----
    // Sends one whole frame; nothing is sent while the socket is not connected.
    void SendToServer(const QByteArray& frame);
    void SendToServer(QByteArrayView command, QByteArrayView data);
    bool IsConnected() const;
    SocketState socketState() const { return m_transport.state(); }

    // ---- drawing ----
    // Sends a drawing command of the local user, at once or never: only while
    // connected and the player list holds someone else.
    void SendDrawCommand(const DrawCommand& command);
    // The game display's entry points: plain white pad; black, freehand,
    // medium brush.
    void ClearPad();
    void ResetDrawingTools();
    // After the colour dialog: the pad takes the colour; the first time in a
    // run the player is told that nobody else sees it.
    void CustomColourChosen(const QColor& colour);
    // "Load Image..": the file as the pad's picture, or a red line saying why
    // not. "Save Image..": the pad as a bitmap file.
    void LoadPicture(const QString& path);
    void SavePicture(const QString& path);
    DrawingPad& pad() { return m_pad; }

    // ---- transcript ----
    // Appends to the transcript, which the chat bar shows while it floats
    // and the main window otherwise.
    void AddChatLine(const QString& speaker, const QString& message, const QColor& colour,
                     ChatForm form = ChatForm::Bracketed);

    // ---- the floating chat bar ----
    // Floating shows the players in the bar's view without their colours
    // (each shows once it is set again); the transcript is the same in
    // either place.
    void FloatChatBar();
    void DockChatBar();
    bool chatBarFloats() const { return m_chatBarFloats; }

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
    void HandleServerMessage(QByteArrayView frame);

    // ---- player-list commands ----
    void RequestUserInfo(std::int32_t id);
    // Sends the kick with the reason cut to 64; a blank reason sends nothing.
    void KickUser(std::int32_t id, const QByteArray& reason);

    // ---- game controls ----
    // The game button: skips the word while it reads "Skip Word!"; otherwise
    // true, and the window opens the game setup. Nothing happens (false)
    // while it is disabled.
    bool GameButtonClicked();
    // The player clicked "Auto-Skip Go" (a change made by the program is not
    // a click): the own entry bold when unchecked, then "AWAY".
    void AutoSkipGoClicked(bool checked);
    // Asked by the game-setup dialog as it loads; closed by the dialog as it
    // closes (Cancel, Start Game). Only the answer to the open request
    // reaches the view: the rest of a closed request's answer, and anything
    // nobody asked for, is dropped.
    void RequestWordLists();
    void CloseWordListRequest();

    // ---- room and game state ----
    void SetArtist(std::int32_t id);
    void ResetScores();
    void SetAdminLabel(const QByteArray& name);
    void ClearUserLists();

    ConnectionPhase phase() const { return m_phase; }
    // Changes whenever this player's part changes: a connection starts or
    // ends, an artist is named, the game stops. A window that asks the
    // player something (a colour, a file) reads it first and uses the answer
    // only while it still reads the same.
    std::uint64_t roleStamp() const { return m_roleStamp; }
    const ControlStates& controls() const { return m_controls; }
    const RoomLabels& labels() const { return m_labels; }
    Transcript& transcript() { return m_transcript; }
    PlayerList& players() { return m_players; }
    // The players as the main window's list and the floating chat bar's show them.
    PlayerListModel& playerModel() { return m_playerModel; }
    HeldColoursView& barPlayers() { return m_barPlayers; }
    NicknameFilter& nicknameFilter() { return m_filter; }
    const NicknameFilter& nicknameFilter() const { return m_filter; }

    using Fields = QList<QByteArray>;
    // A handler gets the fields of its message, each cut to what the client
    // keeps of it (the catalogue's lengths), so no server can make a line,
    // label or tip longer than those.
    using Handler = void (ClientSession::*)(const Fields& fields);

private:
    // A message's catalogue entry and handler, or a drawing code (no
    // handler): drawing frames go straight to the replay.
    struct Route {
        const msg::MessageSpec* spec;
        Handler handler;
        DrawCode drawCode = DrawCode::CL;
    };
    // Command word -> route; built once. The keys view the catalogue's own
    // words, so looking a frame's word up copies nothing.
    static const QHash<QByteArrayView, Route>& DispatchTable();

    // login
    void HandleServerGreeting(const Fields&);
    void HandleOldVersion(const Fields&);
    void HandleUserOk(const Fields&);
    void HandlePassOk(const Fields&);
    // Beyond the original protocol: answers the server's offer (Extensions.h).
    void HandleExtOffer(const Fields&);
    void FinishLogin(const Fields&);
    // room
    void AddUserListChunk(const Fields&);
    void AddJoinedUser(const Fields&);
    void HandlePart(const Fields&);
    void HandleSay(const Fields&);
    void HandleUserAction(const Fields&);
    void HandleAway(const Fields&);
    void HandleNickChange(const Fields&);
    void HandleUserInfo(const Fields&);
    void HandleAdmin(const Fields&);
    void HandleKickInfo(const Fields&);
    void HandleNotice(const Fields&);
    void HandleServerMessageText(const Fields&);
    void HandleKickOp(const Fields&);
    void HandleServerQuit(const Fields&);
    void HandlePing(const Fields&);
    // game (GameMessages.cpp) and drawing: filled by the game display and
    // drawing work
    void HandleGameRunning(const Fields&);
    void HandleGameIsBeingSetUp(const Fields&);
    void HandleNewRound(const Fields&);
    void HandleNewArtist(const Fields&);
    void HandleNewWord(const Fields&);
    void HandleHint(const Fields&);
    void HandleWordFound(const Fields&);
    void HandlePointsChange(const Fields&);
    void HandleResetScores(const Fields&);
    void HandleWordSkipped(const Fields&);
    void HandleEndOfRound(const Fields&);
    void HandleWinner(const Fields&);
    void HandleNoWordLists(const Fields&);
    void AddWordlistNames(const Fields&);
    void HandleWordListEnd(const Fields&);
    // A relayed drawing frame, read in place (DrawReplay.cpp).
    void ReplayDrawing(DrawCode code, QByteArrayView data);

    // The input boxes of both windows, enabled or disabled together.
    void SetChatInputs(bool enabled);
    // The pad, both bars and the palette, enabled or disabled together.
    void SetDrawingControls(bool enabled);
    // Whether this part of an answer to "GETWORDLISTS" is for the open
    // request; `ends` for "WORDLISTEND" and "NOWORDLISTS".
    bool TakeWordListAnswer(bool ends);
    // The artist's entry green, the pad cleared, the controls switched.
    void MarkArtist(std::int32_t id);
    void EnterPracticeMode();
    void CloseSocket();
    // Steps shared by the Close and Error events once the socket is closed.
    void ResetAfterConnection(bool resetButtonColour);
    void EndConnection();  // the Close event's effect, after the socket closed
    // The Error event's effect with the line to show.
    void EndWithError(const QString& message);
    QByteArray ListText(std::int32_t id) const;
    void Changed();

    ClientTransport& m_transport;
    ClientView& m_view;
    Transcript m_transcript;
    bool m_chatBarFloats = false;
    PlayerList m_players;
    PlayerListModel m_playerModel{m_players};
    HeldColoursView m_barPlayers{m_playerModel};
    NicknameFilter m_filter;
    FrameReader m_reader;
    ConnectionPhase m_phase = ConnectionPhase::Offline;
    ControlStates m_controls;
    RoomLabels m_labels;
    // Bumped whenever the socket is closed, so frames left over from an
    // ended connection are never handled.
    std::uint64_t m_connectionGeneration = 0;
    std::uint64_t m_roleStamp = 0;
    // The server answers every "GETWORDLISTS" in turn, each answer ended by
    // "WORDLISTEND" or "NOWORDLISTS": the answers still to come for closed
    // requests, then whether the open request's answer is still to come.
    int m_closedWordListRequests = 0;
    bool m_wordListRequestOpen = false;
    // The host of the connection, and the rejoin token each host offered
    // this client last: presented when it logs in there again, so a dropped
    // player gets its score back.
    QByteArray m_host;
    QHash<QByteArray, QByteArray> m_rejoinTokens;
    // "CL"s sent on this connection whose echo has not come back yet.
    int m_clearsAwaitingEcho = 0;
    DrawingPad m_pad;
};

} // namespace dv::client
