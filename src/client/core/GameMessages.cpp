// The game display: the handlers of the game messages, the game button and
// "Auto-Skip Go". A message that names a connection id the player list does
// not hold changes nothing and writes no line. Drawing commands are replayed
// on the pad in DrawReplay.cpp.

#include "client/core/ClientSession.h"

#include "client/core/ClientTexts.h"
#include "client/core/GameSetup.h"
#include "client/core/LineText.h"

#include "shared/Messages.h"
#include "shared/Numbers.h"
#include "shared/Text.h"

namespace dv::client {

using namespace msg;
namespace t = text;
namespace in = s2c::field;
using namespace linetext;

// ---- game controls -------------------------------------------------------------------

bool ClientSession::GameButtonClicked()
{
    if (!m_controls.cmdStartGameSkipGo)
        return false;
    if (m_controls.gameButtonCaption == t::kSkipWord) {
        m_controls.cmdStartGameSkipGo = false;
        Changed();
        SendToServer(Build(c2s::SkipWord));
        return false;
    }
    return true;
}

void ClientSession::AutoSkipGoClicked(bool checked)
{
    autoSkipGoChecked = checked;
    m_players.SetAway(myUserId, checked);
    SendToServer(Build(c2s::Away, {checked ? "1" : "0"}));
}

void ClientSession::RequestWordLists()
{
    if (!IsConnected())
        return;
    CloseWordListRequest();  // one open request at a time
    SendToServer(Build(c2s::GetWordLists));
    m_wordListRequestOpen = true;
}

void ClientSession::CloseWordListRequest()
{
    if (m_wordListRequestOpen)
        ++m_closedWordListRequests;
    m_wordListRequestOpen = false;
}

bool ClientSession::TakeWordListAnswer(bool ends)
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

void ClientSession::SetChatInputs(bool enabled)
{
    m_controls.txtChat = m_controls.chatBarInput = enabled;
}

void ClientSession::SetDrawingControls(bool enabled)
{
    m_controls.picPad = m_controls.tbrTools = m_controls.tbrBrushes = m_controls.fraPalette = enabled;
}

void ClientSession::ResetScores()
{
    m_players.ResetScores();
}

void ClientSession::MarkArtist(std::int32_t id)
{
    m_players.SetColour(id, colour::kArtist);
    ClearPad();
    SetArtist(id);
}

// ---- game messages ---------------------------------------------------------------------

void ClientSession::HandleGameRunning(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::GameRunning::artist]);
    if (!m_players.Contains(id))
        return;
    MarkArtist(id);
    m_labels.labWord = fields[in::GameRunning::hint] + t::kEllipsis;
    Changed();
}

void ClientSession::HandleGameIsBeingSetUp(const Fields&)
{
    AddChatLine(S(t::kSystem), W(m_labels.labAdmin) + S(t::kSettingUpGame), colour::kRed);
}

void ClientSession::HandleNewRound(const Fields& fields)
{
    AddChatLine(S(t::kSystem), S(t::kNewRound), colour::kBlue);
    m_labels.labRounds = fields[in::NewRound::round] + t::kRoundsOfTen;
    m_labels.labWord.clear();
    Changed();
    ResetDrawingTools();
}

void ClientSession::HandleNewArtist(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::NewArtist::id]);
    const auto name = m_players.Text(id);
    if (!name)
        return;
    AddChatLine(S(t::kSystem), S(t::kNewArtist) + W(*name), colour::kBlue);
    MarkArtist(id);
}

void ClientSession::HandleNewWord(const Fields& fields)
{
    m_labels.labWord = fields[in::NewWord::word];
    Changed();
}

void ClientSession::HandleHint(const Fields& fields)
{
    const QByteArray& hint = fields[in::Hint::hint];
    AddChatLine(S(t::kSystem), S(t::kHintPrefix) + W(hint) + S(t::kEllipsis), colour::kRed);
    if (myUserId == artistUserId)
        return;  // the artist keeps the whole word
    m_labels.labWord = hint + t::kEllipsis;
    Changed();
}

void ClientSession::HandleWordFound(const Fields& fields)
{
    const std::int32_t id = ReadInt32(fields[in::WordFound::id]);
    const auto name = m_players.Text(id);
    if (!name)
        return;
    AddChatLine(S(t::kSystem), W(*name) + S(t::kFoundTheWord), colour::kRed);
    m_players.SetColour(id, colour::kFoundWord);
}

void ClientSession::HandlePointsChange(const Fields& fields)
{
    m_players.SetScore(ReadInt32(fields[in::PointsChg::id]), ReadInteger(fields[in::PointsChg::score]));
}

void ClientSession::HandleResetScores(const Fields&)
{
    ResetScores();
}

void ClientSession::HandleWordSkipped(const Fields& fields)
{
    AddChatLine(S(t::kSystem),
                W(artistName) + S(t::kSkippedTheWord) + W(fields[in::WordSkipped::word]) + QLatin1Char('.'),
                colour::kRed);
    m_players.SetAllColours(colour::kBlack);
}

void ClientSession::HandleEndOfRound(const Fields& fields)
{
    m_controls.cmdStartGameSkipGo = false;
    Changed();
    AddChatLine(S(t::kSystem), S(t::kRoundOver) + W(fields[in::EndOfRound::word]) + QLatin1Char('!'),
                colour::kRed);
    SetChatInputs(true);
    Changed();
    m_players.SetAllColours(colour::kBlack);
}

void ClientSession::HandleWinner(const Fields& fields)
{
    const auto name = m_players.Text(ReadInt32(fields[in::Winner::id]));
    if (!name)
        return;
    m_controls.cmdStartGameSkipGo = false;
    Changed();
    AddChatLine(S(t::kSystem), S(t::kGameOverRule), colour::kBlack);
    AddChatLine(S(t::kSystem), S(t::kWinnerPrefix) + W(*name) + S(t::kWinnerSuffix), colour::kRed);
    AddChatLine(S(t::kSystem), S(t::kNextGame), colour::kBlue);
    m_labels.labRounds = t::kNoRounds;
    SetChatInputs(true);
    Changed();
}

void ClientSession::HandleNoWordLists(const Fields&)
{
    if (TakeWordListAnswer(true))
        m_view.noWordLists();
}

void ClientSession::AddWordlistNames(const Fields& fields)
{
    if (TakeWordListAnswer(false))
        m_view.addWordListNames(WordListNames(fields));
}

void ClientSession::HandleWordListEnd(const Fields&)
{
    if (TakeWordListAnswer(true))
        m_view.wordListsComplete();
}

} // namespace dv::client
