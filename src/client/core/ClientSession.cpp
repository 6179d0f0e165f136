#include "client/core/ClientSession.h"

#include "client/core/ClientTexts.h"
#include "client/core/LineText.h"
#include "client/core/PictureFiles.h"

#include "shared/Drawing.h"
#include "shared/Extensions.h"
#include "shared/Frame.h"
#include "shared/Numbers.h"
#include "shared/Text.h"
#include "shared/Version.h"

namespace dv::client {

using namespace msg;
namespace t = text;
namespace in = s2c::field;
using namespace linetext;

namespace {
// Blanks (spaces) trimmed at both ends.
QByteArray TrimBlanks(QByteArray text)
{
    while (text.startsWith(' '))
        text.remove(0, 1);
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

bool IsFlagZero(const QByteArray& flag)
{
    return ReadInteger(flag) == 0;
}
} // namespace

ClientSession::ClientSession(ClientTransport& transport, ClientView& view, TimerFactory& timers,
                             RandomSource& random)
    : m_transport(transport), m_view(view),
      m_pad(timers, random, [this](const DrawCommand& command) { SendDrawCommand(command); })
{
}

const QHash<QByteArrayView, ClientSession::Route>& ClientSession::DispatchTable()
{
    static const QHash<QByteArrayView, Route> table = [] {
        using S = ClientSession;
        const Route routes[] = {
            // login
            {&s2c::Greeting, &S::HandleServerGreeting},
            {&s2c::OldVersion, &S::HandleOldVersion},
            {&s2c::UserOk, &S::HandleUserOk},
            {&s2c::PassOk, &S::HandlePassOk},
            {&s2c::ExtOffer, &S::HandleExtOffer},
            {&s2c::UList, &S::AddUserListChunk},
            {&s2c::UListEnd, &S::FinishLogin},
            // room
            {&s2c::Join, &S::AddJoinedUser},
            {&s2c::Part, &S::HandlePart},
            {&s2c::Say, &S::HandleSay},
            {&s2c::UserAction, &S::HandleUserAction},
            {&s2c::Away, &S::HandleAway},
            {&s2c::NickChg, &S::HandleNickChange},
            {&s2c::UserInfo, &S::HandleUserInfo},
            {&s2c::Admin, &S::HandleAdmin},
            {&s2c::KickInfo, &S::HandleKickInfo},
            {&s2c::Notice, &S::HandleNotice},
            {&s2c::ServerMsg, &S::HandleServerMessageText},
            {&s2c::KickOp, &S::HandleKickOp},
            {&s2c::ServerQuit, &S::HandleServerQuit},
            {&s2c::Ping, &S::HandlePing},
            // game
            {&s2c::GameRunning, &S::HandleGameRunning},
            {&s2c::GameIsBeingSetUp, &S::HandleGameIsBeingSetUp},
            {&s2c::NewRound, &S::HandleNewRound},
            {&s2c::NewArtist, &S::HandleNewArtist},
            {&s2c::NewWord, &S::HandleNewWord},
            {&s2c::Hint, &S::HandleHint},
            {&s2c::WordFound, &S::HandleWordFound},
            {&s2c::PointsChg, &S::HandlePointsChange},
            {&s2c::ResetScores, &S::HandleResetScores},
            {&s2c::WordSkipped, &S::HandleWordSkipped},
            {&s2c::EndOfRound, &S::HandleEndOfRound},
            {&s2c::Winner, &S::HandleWinner},
            {&s2c::NoWordLists, &S::HandleNoWordLists},
            {&s2c::WordList, &S::AddWordlistNames},
            {&s2c::WordListEnd, &S::HandleWordListEnd},
        };
        QHash<QByteArrayView, Route> byWord;
        for (const Route& route : routes)
            byWord.insert(route.spec->wordView(), route);
        // Drawing codes arrive relayed with the artist's id in front, so
        // their fields are checked by the replay, not here.
        for (int i = 0; i < kDrawCodeCount; ++i) {
            const auto code = static_cast<DrawCode>(i);
            byWord.insert(DrawSpec(code).wordView(), Route{nullptr, nullptr, code});
        }
        return byWord;
    }();
    return table;
}

// ---- sending -------------------------------------------------------------------

bool ClientSession::IsConnected() const
{
    return m_transport.state() == SocketState::Connected;
}

void ClientSession::SendToServer(const QByteArray& frame)
{
    if (IsConnected())
        m_transport.write(frame);
}

void ClientSession::SendToServer(QByteArrayView command, QByteArrayView data)
{
    SendToServer(BuildFrame(command, data));
}

void ClientSession::SaveProfile() const
{
    client::SaveProfile(*this, settingsPath);
}

// ---- drawing --------------------------------------------------------------------------

void ClientSession::SendDrawCommand(const DrawCommand& command)
{
    if (!IsConnected() || m_players.Count() <= 1)
        return;  // practice: drawn locally only, nothing kept for later
    m_transport.write(EncodeDraw(command));
    if (command.code == DrawCode::CL)
        ++m_clearsAwaitingEcho;
}

void ClientSession::ClearPad()
{
    m_pad.Clear();
}

void ClientSession::ResetDrawingTools()
{
    m_pad.ResetDrawingTools();
}

void ClientSession::CustomColourChosen(const QColor& colour)
{
    if (m_pad.CustomColourChosen(colour))
        AddChatLine(S(t::kSystem), S(t::kCustomColourNotice), colour::kRed);
}

void ClientSession::LoadPicture(const QString& path)
{
    const PictureResult result = ReadPicture(path);
    switch (result.outcome) {
    case PictureResult::Outcome::Done:
        m_pad.ShowPicture(result.image);
        AddChatLine(S(t::kSystem), S(t::kPictureLoaded) + path, colour::kBlack);
        break;
    case PictureResult::Outcome::NotAPicture:
        AddChatLine(S(t::kSystem), S(t::kPictureLoadError) + S(t::kPictureInvalidFormat), colour::kRed);
        break;
    case PictureResult::Outcome::Failed:
        AddChatLine(S(t::kSystem),
                    S(t::kPictureLoadError) + QString::number(result.errorNumber) + QStringLiteral(" - ") +
                        result.errorText + QLatin1Char('.'),
                    colour::kRed);
        break;
    }
}

void ClientSession::SavePicture(const QString& path)
{
    const PictureResult result = WritePicture(m_pad.image(), path);
    if (result.outcome == PictureResult::Outcome::Done)
        AddChatLine(S(t::kSystem), S(t::kPictureSaved) + path, colour::kBlack);
    else
        AddChatLine(S(t::kSystem),
                    S(t::kPictureSaveError) + QString::number(result.errorNumber) + QStringLiteral("] - ") +
                        result.errorText + QLatin1Char('.'),
                    colour::kRed);
}

// ---- transcript ---------------------------------------------------------------

void ClientSession::AddChatLine(const QString& speaker, const QString& message, const QColor& colour,
                                ChatForm form)
{
    m_transcript.AddChatLine(speaker, message, colour, form);
}

void ClientSession::FloatChatBar()
{
    if (m_chatBarFloats)
        return;
    m_chatBarFloats = true;
    m_barPlayers.HoldColours();
}

void ClientSession::DockChatBar()
{
    if (!m_chatBarFloats)
        return;
    m_chatBarFloats = false;
}

// ---- connection commands ----------------------------------------------------------

void ClientSession::ConnectToServer(const QByteArray& host, bool disablePad)
{
    if (m_transport.state() != SocketState::Closed) {
        CloseSocket();
        // No Close event follows a close we asked for: leave the old room
        // here, or its players would stay listed in the new one.
        ResetAfterConnection(true);
    }
    // After the reset, which hands the pad back for practice.
    if (disablePad)
        m_controls.picPad = false;
    m_phase = ConnectionPhase::Connecting;
    ++m_roleStamp;
    m_host = host;
    Changed();
    AddChatLine(S(t::kSystem), S(t::kConnectingTo) + W(host) + S(t::kConnectingEnd), colour::kBlack);
    m_transport.connectToHost(host);
}

void ClientSession::Disconnect()
{
    SendToServer(Build(c2s::Part, {t::kQuitting}));
}

// ---- socket events ----------------------------------------------------------------

void ClientSession::OnConnect()
{
    AddChatLine(S(t::kSystem), S(t::kConnected), colour::kBlack);
    m_controls.mCONNECT = false;
    m_controls.picPad = true;
    m_phase = ConnectionPhase::LoggingIn;
    ++m_roleStamp;
    Changed();
    SendToServer(Build(c2s::Greeting, {VersionText()}));
}

void ClientSession::OnDataArrival(QByteArrayView bytes)
{
    if (TakeArrival(bytes))
        HandleFrames([] { return true; });
}

bool ClientSession::TakeArrival(QByteArrayView bytes)
{
    if (m_reader.feed(bytes) == FrameReader::FeedResult::Overflow) {
        EndWithError(S(t::kReceiveOverflow));
        return false;
    }
    return true;
}

bool ClientSession::HandleFrames(const std::function<bool()>& more)
{
    const std::uint64_t generation = m_connectionGeneration;
    do {
        const std::optional<QByteArrayView> frame = m_reader.nextView();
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
    CloseSocket();
    EndConnection();
}

void ClientSession::EndConnection()
{
    AddChatLine(S(t::kSystem), S(t::kDisconnected), colour::kRed);
    ResetAfterConnection(true);
}

void ClientSession::OnError(int number, const QString& description)
{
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
    m_controls.picPad = true;
    CloseSocket();
    AddChatLine(S(t::kSystem), message, colour::kRed);
    ResetAfterConnection(false);
}

void ClientSession::CloseSocket()
{
    m_transport.close();
    m_reader.discardRest();
    ++m_connectionGeneration;
    ++m_roleStamp;
    m_closedWordListRequests = 0;
    m_wordListRequestOpen = false;
}

void ClientSession::ResetAfterConnection(bool resetButtonColour)
{
    myUserId = 0;
    SetArtist(0);
    SetChatInputs(true);
    ClearUserLists();
    m_controls.gameButtonCaption = t::kSetupGame;
    if (resetButtonColour)
        m_controls.gameButtonColour = ButtonColour::Face;
    m_controls.cmdStartGameSkipGo = false;
    m_controls.chkAutoSkipGo = false;
    m_controls.mDISCONNECT = false;
    m_controls.mCONNECT = true;
    // Offline the player can practise again, loaded pictures included.
    m_controls.mLOADIMAGE = true;
    m_phase = ConnectionPhase::Offline;
    m_clearsAwaitingEcho = 0;
    Changed();
}

// ---- dispatcher --------------------------------------------------------------------

void ClientSession::HandleServerMessage(QByteArrayView frameText)
{
    const FrameView frame = FrameView::Cut(frameText);
    const auto& table = DispatchTable();
    const auto route = table.constFind(frame.command);
    if (route == table.cend())
        return;  // unknown words are ignored
    if (!route->handler) {
        ReplayDrawing(route->drawCode, frame.data);
        return;
    }
    const std::optional<Fields> fields = Parse(*route->spec, frame.data);
    if (!fields)
        return;  // a frame short of a field its handler needs
    (this->*route->handler)(*fields);
}

// ---- login -------------------------------------------------------------------------

void ClientSession::HandleServerGreeting(const Fields&)
{
    SendToServer(Build(c2s::User, {profileNickname, autoSkipGoChecked ? "1" : "0", AgeText(profileAge),
                                   profileGender, profileLocation, profileHomepage, profileQuote}));
}

void ClientSession::HandleOldVersion(const Fields&)
{
    const QString whereToGo = options.downloadPage.isEmpty()
                                  ? S(t::kOldVersionNoDownload) + S(t::kDownloadNotConfigured)
                                  : S(t::kOldVersionGoTo) + W(options.downloadPage) + S(t::kOldVersionDownload);
    AddChatLine(S(t::kSystem), S(t::kOldVersion) + whereToGo, colour::kBrownRed);
    OnClose();
}

void ClientSession::HandleUserOk(const Fields& fields)
{
    myUserId = ReadInt32(fields[in::UserOk::id]);
    AddChatLine(S(t::kSystem), S(t::kSendingPassword), colour::kBlack);
    SendToServer(Build(c2s::Pass, {c2s::kNoPassword}));
}

void ClientSession::HandlePassOk(const Fields& fields)
{
    serverMotd = fields[in::PassOk::motd];
    m_labels.labRoomName = fields[in::PassOk::server];
    m_labels.labWord = fields[in::PassOk::word];
    m_labels.labRounds = fields[in::PassOk::round] + t::kRoundsOf + fields[in::PassOk::rounds];
    Changed();
    AddChatLine(S(t::kSystem), S(t::kRequestingUserList), colour::kBlack);
    SendToServer(Build(c2s::UListReq));
}

void ClientSession::HandleExtOffer(const Fields& fields)
{
    // The answer names what this client supports of the offer, once.
    const ext::Entries offer = ext::Decode(fields[in::kText]);
    ext::Entries answer;
    if (const ext::Entry* rejoin = ext::FindEntry(offer, ext::Extension::Rejoin)) {
        answer.append({ext::Extension::Rejoin, m_rejoinTokens.value(m_host)});
        m_rejoinTokens.insert(m_host, rejoin->value);
    }
    SendToServer(Build(c2s::ExtAccept, {ext::Encode(answer)}));
}

void ClientSession::FinishLogin(const Fields&)
{
    AddChatLine(S(t::kServer), S(t::kMotd) + W(serverMotd), colour::kMagenta);
    ClearPad();
    m_controls.chkAutoSkipGo = true;
    m_controls.mLOADIMAGE = false;
    m_controls.mDISCONNECT = true;
    m_phase = ConnectionPhase::InRoom;
    Changed();
    m_view.focusChatInput();
}

// ---- room ------------------------------------------------------------------------------

QByteArray ClientSession::ListText(std::int32_t id) const
{
    return m_players.Text(id).value_or(QByteArray());
}

void ClientSession::AddUserListChunk(const Fields& fields)
{
    // Groups of id, name ("@" in front for the admin), away flag, score.
    using Group = in::UList;
    for (qsizetype at = 0; at + Group::count <= fields.size(); at += Group::count) {
        const std::int32_t id = ReadInt32(fields[at + Group::id]);
        QByteArray name = fields[at + Group::nickname];
        if (name.startsWith('@')) {
            name.remove(0, 1);
            m_labels.labAdmin = name;
            adminUserId = id;
        }
        m_players.Add(id, name, ReadInteger(fields[at + Group::score]), !IsFlagZero(fields[at + Group::away]));
    }
    if (m_players.Count() == 1)
        EnterPracticeMode();
    else
        m_controls.mADMINISTRATE = false;
    Changed();
}

void ClientSession::EnterPracticeMode()
{
    m_controls.mADMINISTRATE = true;
    m_labels.labAdmin = profileNickname;
    adminUserId = myUserId;
    m_controls.chkAutoSkipGo = true;
    Changed();
    SendToServer(Build(c2s::Admin, {profileNickname}));
    AddChatLine(S(t::kSystem), S(t::kPractice), colour::kRed);
}

void ClientSession::AddJoinedUser(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::Join::id]);
    const QByteArray& nickname = fields[in::Join::nickname];
    AddChatLine(S(t::kSystem), S(t::kJoinedPrefix) + W(nickname) + S(t::kJoinedSuffix), colour::kBlue);
    if (!m_players.Add(id, nickname, 0, !IsFlagZero(fields[in::Join::away])))
        return;
    m_view.playSoundEvent(SoundEvent::Join);
    if (m_players.Count() == 2) {
        m_controls.cmdStartGameSkipGo = true;
        m_controls.gameButtonColour = ButtonColour::Green;
    }
    Changed();
}

void ClientSession::HandlePart(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::Part::id]);
    // The line is written even for an id the list does not hold.
    AddChatLine(S(t::kServer),
                W(ListText(id)) + S(t::kHasLeft) + W(fields[in::Part::reason]) + S(t::kHasLeftEnd),
                colour::kBlue);
    m_players.Remove(id);
    if (m_players.Count() < 2) {
        // The server has stopped the game without a word: every control the
        // game switched off comes back, as after login.
        artistUserId = 0;
        ++m_roleStamp;
        m_controls.gameButtonColour = ButtonColour::Face;
        m_controls.gameButtonCaption = t::kSetupGame;
        m_controls.cmdStartGameSkipGo = false;
        SetDrawingControls(true);
        SetChatInputs(true);
        Changed();
        SendToServer(Build(c2s::Admin, {profileNickname}));
    }
}

void ClientSession::HandleSay(const Fields& fields)
{
    if (const auto speaker = m_players.Text(ReadInt32(fields[in::Say::id])))
        AddChatLine(W(*speaker), W(fields[in::Say::text]), colour::kBlack);
}

void ClientSession::HandleUserAction(const Fields& fields)
{
    if (const auto actor = m_players.Text(ReadInt32(fields[in::UserAction::id])))
        AddChatLine(S(t::kSystem),
                    S(t::kActionPrefix) + W(*actor) + QLatin1Char(' ') + W(fields[in::UserAction::text]),
                    colour::kBlue, ChatForm::Plain);
}

void ClientSession::HandleAway(const Fields& fields)
{
    m_players.SetAway(ReadInt32(fields[in::Away::id]), !IsFlagZero(fields[in::Away::away]));
}

void ClientSession::HandleNickChange(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::NickChg::id]);
    const auto old = m_players.Text(id);
    if (!old)
        return;
    const QByteArray& nickname = fields[in::NickChg::nickname];
    AddChatLine(S(t::kSystem),
                S(t::kNickPrefix) + W(*old) + S(t::kNowKnownAs) + W(nickname) + QLatin1Char('.'),
                colour::kBlue);
    m_players.SetText(id, nickname);
    if (id == adminUserId) {
        m_labels.labAdmin = nickname;
        Changed();
    }
}

void ClientSession::HandleUserInfo(const Fields& fields)
{
    m_view.showUserInfo(fields.first(in::UserInfo::count));
}

void ClientSession::HandleAdmin(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::Admin::id]);
    const auto name = m_players.Text(id);
    if (!name)
        return;
    AddChatLine(S(t::kSystem), W(*name) + S(t::kMadeAdmin), colour::kBlue);
    m_labels.labAdmin = *name;
    adminUserId = id;
    Changed();
}

void ClientSession::HandleKickInfo(const Fields& fields)
{
    const auto kicker = m_players.Text(ReadInt32(fields[in::KickInfo::admin]));
    const auto kicked = m_players.Text(ReadInt32(fields[in::KickInfo::kicked]));
    if (kicker && kicked)
        AddChatLine(S(t::kSystem),
                    W(*kicker) + S(t::kHasKicked) + W(*kicked) + QStringLiteral(": ") +
                        W(fields[in::KickInfo::reason]),
                    colour::kBlue);
}

void ClientSession::HandleNotice(const Fields& fields)
{
    AddChatLine(S(t::kSystem), W(fields[in::Notice::text]), colour::kRed);
}

void ClientSession::HandleServerMessageText(const Fields& fields)
{
    AddChatLine(S(t::kAdmin), W(fields[in::kText]), colour::kMagenta);
}

void ClientSession::HandleKickOp(const Fields& fields)
{
    AddChatLine(S(t::kSystem), S(t::kKickedByOperator) + W(fields[in::kText]), colour::kRed);
    SendToServer(Build(c2s::Nop, {"NOP"}));
}

void ClientSession::HandleServerQuit(const Fields& fields)
{
    AddChatLine(S(t::kAdministrator), S(t::kServerHasQuit) + W(fields[in::kText]) + QLatin1Char('.'),
                colour::kRed);
    OnClose();
}

void ClientSession::HandlePing(const Fields&)
{
    SendToServer(Build(c2s::Pong));
}

// ---- player-list commands ----------------------------------------------------------

void ClientSession::RequestUserInfo(std::int32_t id)
{
    if (!IsConnected())
        return;
    AddChatLine(S(t::kSystem), S(t::kGettingUserInfo), colour::kBlack);
    SendToServer(Build(c2s::UserInfo, {NumberText(id)}));
}

void ClientSession::KickUser(std::int32_t id, const QByteArray& reason)
{
    if (!IsConnected() || TrimBlanks(reason).isEmpty())
        return;
    SendToServer(Build(c2s::Kick, {NumberText(id), reason}));
}

// ---- room and game state -------------------------------------------------------------

void ClientSession::SetArtist(std::int32_t id)
{
    artistUserId = id;
    ++m_roleStamp;
    if (const auto name = m_players.Text(id))
        artistName = *name;
    const bool isArtist = myUserId == id;
    SetDrawingControls(isArtist);
    SetChatInputs(!isArtist);
    Changed();
    if (!isArtist)
        m_view.focusChatInput();
    if (id == 0)
        return;
    if (isArtist) {
        m_controls.cmdStartGameSkipGo = true;
        m_controls.gameButtonColour = ButtonColour::Red;
        m_controls.gameButtonCaption = t::kSkipWord;
        Changed();
        ResetDrawingTools();
        // The others' pads keep the width they were last sent (only a new
        // round resets every pad), so the medium brush the reset chose is
        // sent, as a click on it would be.
        m_pad.BrushClick(kMediumBrush);
    } else {
        m_controls.gameButtonColour = ButtonColour::Face;
        m_controls.cmdStartGameSkipGo = false;
        Changed();
    }
}

void ClientSession::SetAdminLabel(const QByteArray& name)
{
    m_labels.labAdmin = name;
    Changed();
}

void ClientSession::ClearUserLists()
{
    m_players.Clear();
}

void ClientSession::Changed()
{
    m_view.controlsChanged();
}

} // namespace dv::client
