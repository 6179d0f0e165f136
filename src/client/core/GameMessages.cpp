// The game as this player follows it (the Room's game half): the handlers
// of the game messages, the game button, "Auto-Skip Go" and the game setup's
// word lists.

#include "client/core/Room.h"

#include "client/core/Chat.h"
#include "client/core/ClientState.h"
#include "client/core/ClientTexts.h"
#include "client/core/ControlPanel.h"
#include "client/core/GameSetup.h"
#include "client/core/LineText.h"
#include "client/core/PadLink.h"
#include "client/core/PlayerList.h"
#include "client/core/Podium.h"
#include "client/core/ServerLink.h"

#include "shared/Messages.h"
#include "shared/Numbers.h"
#include "shared/Text.h"

namespace dv::client {

using namespace msg;
namespace t = text;
namespace in = s2c::field;
using namespace linetext;

// Registers the room's handlers for the base game's messages and for the word-list answers.
void Room::AddGameRoutes(MessageRoutes& routes)
{
    routes.Add(s2c::GameRunning, this, &Room::HandleGameRunning);
    routes.Add(s2c::GameIsBeingSetUp, this, &Room::HandleGameIsBeingSetUp);
    routes.Add(s2c::NewRound, this, &Room::HandleNewRound);
    routes.Add(s2c::NewArtist, this, &Room::HandleNewArtist);
    routes.Add(s2c::NewWord, this, &Room::HandleNewWord);
    routes.Add(s2c::Hint, this, &Room::HandleHint);
    routes.Add(s2c::WordFound, this, &Room::HandleWordFound);
    routes.Add(s2c::PointsChg, this, &Room::HandlePointsChange);
    routes.Add(s2c::ResetScores, this, &Room::HandleResetScores);
    routes.Add(s2c::WordSkipped, this, &Room::HandleWordSkipped);
    routes.Add(s2c::EndOfRound, this, &Room::HandleEndOfRound);
    routes.Add(s2c::Winner, this, &Room::HandleWinner);
    routes.Add(s2c::NoWordLists, this, &Room::HandleNoWordLists);
    routes.Add(s2c::WordList, this, &Room::AddWordlistNames);
    routes.Add(s2c::WordListEnd, this, &Room::HandleWordListEnd);
}

// ---- game controls -------------------------------------------------------------------

bool Room::GameButtonClicked()
{
    // Returns true only when the button is enabled and does not read Skip Word, which tells the
    // caller to start a game. On the skip path the button is disabled before SKIPWORD is sent, so
    // further clicks send nothing until a new artist re-enables it.
    if (!m_panel.controls.cmdStartGameSkipGo)
        return false;
    if (m_panel.controls.gameButtonCaption == t::kSkipWord) {
        m_panel.controls.cmdStartGameSkipGo = false;
        m_panel.Changed();
        m_link.Send(Build(c2s::SkipWord));
        return false;
    }
    return true;
}

void Room::AutoSkipGoClicked(bool checked)
{
    m_state.SetAutoSkipGoChecked(checked);
    // The own entry is marked away at once instead of waiting for the server.
    m_players.SetAway(m_state.myUserId(), checked);
    m_link.Send(Build(c2s::Away, {checked ? "1" : "0"}));
}

void Room::RequestWordLists()
{
    if (!m_link.IsConnected())
        return;
    // An earlier request that is still open is counted as closed, so its late answers are
    // recognised and dropped.
    CloseWordListRequest();  // one open request at a time
    m_link.Send(Build(c2s::GetWordLists));
    m_wordListRequestOpen = true;
}

void Room::CloseWordListRequest()
{
    // Counts a request only if it was still open, so repeated calls do not inflate the count.
    if (m_wordListRequestOpen)
        ++m_closedWordListRequests;
    m_wordListRequestOpen = false;
}

// Answers are matched to requests in the order they were sent. While closed requests are pending,
// frames belong to them and are dropped, and each ending frame retires one of them. For example,
// with request A closed by request B (count 1), A's WORDLIST and end frames are dropped and the
// end brings the count to 0. B's frames then pass, and B's end closes the open request.
bool Room::TakeWordListAnswer(bool ends)
{
    if (m_closedWordListRequests > 0) {
        if (ends)
            --m_closedWordListRequests;
        return false;
    }
    if (!m_wordListRequestOpen)
        return false;
    if (ends)
        m_wordListRequestOpen = false;
    return true;
}

// Drops all bookkeeping, so the next request's answers are taken at once.
void Room::ForgetWordListRequests()
{
    m_closedWordListRequests = 0;
    m_wordListRequestOpen = false;
}

void Room::SetArtist(std::int32_t id)
{
    m_artistUserId = id;
    m_panel.NewRole();
    // An id missing from the player list keeps the previous artist name.
    if (const auto name = m_players.Text(id))
        m_artistName = *name;
    const bool isArtist = m_state.myUserId() == id;
    m_panel.SetDrawingControls(isArtist);
    m_panel.SetChatInputs(!isArtist);
    m_panel.Changed();
    // Only non-artists get chat focus, since the artist's chat inputs were just disabled.
    if (!isArtist)
        m_view.focusChatInput();
    // With id 0 the common role and input updates still happen, but the game button is left as it
    // was.
    if (id == 0)
        return;
    ControlStates& controls = m_panel.controls;
    if (isArtist) {
        // The artist gets an enabled red Skip Word button, which GameButtonClicked turns into
        // SKIPWORD.
        controls.cmdStartGameSkipGo = true;
        controls.gameButtonColour = ButtonColour::Red;
        controls.gameButtonCaption = t::kSkipWord;
        m_panel.Changed();
        m_padLink.ResetDrawingTools();
        // The others' pads keep the width they were last sent (only a new
        // round resets every pad), so the medium brush the reset chose is
        // sent, as a click on it would be.
        m_padLink.pad().BrushClick(kMediumBrush);
    } else {
        controls.gameButtonColour = ButtonColour::Face;
        controls.cmdStartGameSkipGo = false;
        m_panel.Changed();
    }
}

void Room::MarkArtist(std::int32_t id)
{
    // The pad is cleared before SetArtist resets the tools and sends the brush for the new artist.
    m_players.SetColour(id, colour::kArtist);
    m_padLink.ClearPad();
    SetArtist(id);
}

// ---- game messages ---------------------------------------------------------------------

void Room::HandleGameRunning(const Fields& fields)
{
    // Handles joining mid-round. An artist id missing from the player list makes the whole message
    // ignored, and the word label shows the hint followed by an ellipsis.
    const std::int32_t id = ReadInt32(fields[in::GameRunning::artist]);
    const auto name = m_players.Text(id);
    if (!name)
        return;
    m_padLink.album().JoinedRunningRound(*name);
    MarkArtist(id);
    m_panel.labels.labWord = fields[in::GameRunning::hint] + t::kEllipsis;
    m_panel.Changed();
}

void Room::HandleGameIsBeingSetUp(const Fields&)
{
    // The name comes from the admin label already shown on the panel.
    m_chat.AddChatLine(S(t::kSystem), W(m_panel.labels.labAdmin) + S(t::kSettingUpGame), colour::kRed);
}

void Room::HandleNewRound(const Fields& fields)
{
    // The album gets the parsed round number, while the label uses the raw field text; for
    // example, "3" is shown with the kRoundsOfTen suffix.
    m_padLink.album().NewRound(ReadInt32(fields[in::NewRound::round]));
    m_chat.AddChatLine(S(t::kSystem), S(t::kNewRound), colour::kBlue);
    m_panel.labels.labRounds = fields[in::NewRound::round] + t::kRoundsOfTen;
    m_panel.labels.labWord.clear();
    m_panel.Changed();
    // The previous word is cleared and the drawing tools are reset for everyone at each new round.
    m_padLink.ResetDrawingTools();
}

void Room::HandleNewArtist(const Fields& fields)
{
    // An unknown id leaves the chat, album and colours untouched.
    const std::int32_t id = ReadInt32(fields[in::NewArtist::id]);
    const auto name = m_players.Text(id);
    if (!name)
        return;
    m_chat.AddChatLine(S(t::kSystem), S(t::kNewArtist) + W(*name), colour::kBlue);
    m_padLink.album().ArtistNamed(*name);  // before the pad is cleared for the artist
    MarkArtist(id);
}

void Room::HandleNewWord(const Fields& fields)
{
    m_panel.labels.labWord = fields[in::NewWord::word];
    m_padLink.album().WordKnown(fields[in::NewWord::word]);
    m_panel.Changed();
}

void Room::HandleHint(const Fields& fields)
{
    const QByteArray& hint = fields[in::Hint::hint];
    // Every player, including the artist, sees the hint in chat.
    m_chat.AddChatLine(S(t::kSystem), S(t::kHintPrefix) + W(hint) + S(t::kEllipsis), colour::kRed);
    if (m_state.myUserId() == m_artistUserId)
        return;  // the artist keeps the whole word
    m_panel.labels.labWord = hint + t::kEllipsis;
    m_panel.Changed();
}

void Room::HandleWordFound(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::WordFound::id]);
    // An unknown id produces no line, no album entry and no colour change.
    const auto name = m_players.Text(id);
    if (!name)
        return;
    m_chat.AddChatLine(S(t::kSystem), W(*name) + S(t::kFoundTheWord), colour::kRed);
    m_padLink.album().WordFound(*name);
    m_players.SetColour(id, colour::kFoundWord);
}

void Room::HandlePointsChange(const Fields& fields)
{
    m_players.SetScore(ReadInt32(fields[in::PointsChg::id]), ReadInteger(fields[in::PointsChg::score]));
}

void Room::HandleResetScores(const Fields&)
{
    m_players.ResetScores();
}

void Room::HandleWordSkipped(const Fields& fields)
{
    // Uses the name stored by SetArtist, not a lookup by id.
    m_chat.AddChatLine(S(t::kSystem),
                       W(m_artistName) + S(t::kSkippedTheWord) + W(fields[in::WordSkipped::word]) +
                           QLatin1Char('.'),
                       colour::kRed);
    m_players.SetAllColours(colour::kBlack);
    // The true flag marks the word as skipped, whereas HandleEndOfRound passes false.
    m_padLink.album().RoundEnded(fields[in::WordSkipped::word], true);
}

void Room::HandleEndOfRound(const Fields& fields)
{
    // The game button is disabled and chat is re-enabled for everyone, including the artist, whose
    // inputs were turned off in SetArtist.
    m_panel.controls.cmdStartGameSkipGo = false;
    m_panel.Changed();
    m_chat.AddChatLine(S(t::kSystem), S(t::kRoundOver) + W(fields[in::EndOfRound::word]) + QLatin1Char('!'),
                       colour::kRed);
    m_panel.SetChatInputs(true);
    m_panel.Changed();
    m_players.SetAllColours(colour::kBlack);
    m_padLink.album().RoundEnded(fields[in::EndOfRound::word], false);
}

void Room::HandleWinner(const Fields& fields)
{
    // A winner id missing from the player list makes the whole message ignored: no podium, no chat
    // lines and no label change.
    const std::int32_t id = ReadInt32(fields[in::Winner::id]);
    const auto name = m_players.Text(id);
    if (!name)
        return;
    // The places before the server resets the scores, which it does next.
    m_podium.Show(TopThree(m_players, id));
    m_padLink.album().GameEnded();
    m_panel.controls.cmdStartGameSkipGo = false;
    m_panel.Changed();
    m_chat.AddChatLine(S(t::kSystem), S(t::kGameOverRule), colour::kBlack);
    m_chat.AddChatLine(S(t::kSystem), S(t::kWinnerPrefix) + W(*name) + S(t::kWinnerSuffix), colour::kRed);
    m_chat.AddChatLine(S(t::kSystem), S(t::kNextGame), colour::kBlue);
    m_panel.labels.labRounds = t::kNoRounds;
    m_panel.SetChatInputs(true);
    m_panel.Changed();
}

void Room::HandleNoWordLists(const Fields&)
{
    // NoWordLists ends an answer, so it closes the open request or retires one closed request.
    if (TakeWordListAnswer(true))
        m_view.noWordLists();
}

void Room::AddWordlistNames(const Fields& fields)
{
    // WORDLIST frames do not end an answer; several may arrive for one request before WordListEnd.
    if (TakeWordListAnswer(false))
        m_view.addWordListNames(WordListNames(fields));
}

void Room::HandleWordListEnd(const Fields&)
{
    if (TakeWordListAnswer(true))
        m_view.wordListsComplete();
}

} // namespace dv::client
