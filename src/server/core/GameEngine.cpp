#include "server/core/GameEngine.h"

#include "shared/Frame.h"
#include "shared/Messages.h"
#include "shared/Numbers.h"
#include "server/core/GameRoom.h"
#include "server/core/ServerTexts.h"
#include "shared/Text.h"
#include "shared/Timer.h"

#include <algorithm>
#include <limits>

namespace dv {

namespace s2c = msg::s2c;

GameEngine::GameEngine(GameRoom& room, RandomSource& random)
    : m_room(room), m_random(random),
      m_tmrGameTime(room.createTimer(kFirstGuessTimeMs, [this] { GameTimeTick(); })),
      m_tmrGameScore(room.createTimer(kScoreTickMs, [this] { GameScoreTick(); }))
{
}

GameEngine::~GameEngine() = default;

namespace {
// Scores stay within 32 bits, however many points or penalties pile up.
std::int32_t AddPoints(std::int32_t score, std::int64_t points)
{
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(score) + points,
                                                  std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
}

// Enabling a timer that runs already leaves its countdown alone.
void Enable(Timer& timer)
{
    if (!timer.isActive())
        timer.start();
}
} // namespace

bool GameEngine::isRunning() const
{
    return m_tmrGameTime->isActive() || m_roundOpen;
}

void GameEngine::setPhase(int phase, int intervalMs)
{
    m_phase = phase;
    m_tmrGameTime->setInterval(intervalMs);
}

// ---- word lists ---------------------------------------------------------------------

void GameEngine::onGetWordLists(int slot)
{
    if (m_wordLists.names().isEmpty()) {
        m_room.send(slot, msg::Build(s2c::NoWordLists));
        return;
    }
    QList<QList<QByteArray>> names;
    for (const QByteArray& name : m_wordLists.names())
        names.append({name});
    for (const QByteArray& frame : msg::BuildGroups(s2c::WordList, names)) {
        if (!m_room.send(slot, frame))
            return;
    }
    if (m_room.send(slot, msg::Build(s2c::WordListEnd)))
        m_room.broadcast(msg::Build(s2c::GameIsBeingSetUp), slot);
}

QByteArray GameEngine::PickWord(const QList<QByteArray>& lists)
{
    const WordLists::Pick pick = m_wordLists.pickWord(lists, m_random);
    if (pick.word.isEmpty()) {
        StopGame();
        const QByteArray notice = texts::NoWordFrom(pick.failedLists);
        m_room.log(LogKind::General, LogIcon::Error, QString::fromLatin1(notice));
        m_room.broadcast(msg::Build(s2c::Notice, {notice}), -1);
    }
    return pick.word;
}

// ---- game lifecycle ---------------------------------------------------------------------

std::optional<GameEngine::Artist> GameEngine::ChooseArtist()
{
    SlotTable& table = m_room.players();
    int chosen = 0;
    for (int slot = 1; slot <= table.size() && chosen == 0; ++slot) {
        const ConnectionSlot& s = table[slot];
        if (s.isLoggedIn() && s.awayFlag == 0 && !s.hasDrawn)
            chosen = slot;
    }
    if (chosen == 0) {
        // Everybody has drawn (or asked not to): a new cycle from the lowest slot.
        for (int slot = 1; slot <= table.size(); ++slot) {
            if (!table[slot].isLoggedIn())
                continue;
            table[slot].hasDrawn = false;
            if (chosen == 0)
                chosen = slot;
        }
    }
    if (chosen == 0)
        return std::nullopt;
    table[chosen].hasDrawn = true;
    return Artist{table[chosen].connectionId, chosen};
}

void GameEngine::ClearFoundFlags()
{
    SlotTable& table = m_room.players();
    for (int slot = 1; slot <= table.size(); ++slot)
        table[slot].foundWord = false;
    m_foundCount = 0;
}

void GameEngine::ClearAllScores()
{
    SlotTable& table = m_room.players();
    for (int slot = 1; slot <= table.size(); ++slot) {
        table[slot].score = 0;
        table[slot].foundWord = false;
    }
}

int GameEngine::FindWinner() const
{
    const SlotTable& table = m_room.players();
    int winner = 0;
    for (int slot = 1; slot <= table.size(); ++slot) {
        if (table[slot].isLoggedIn() && (winner == 0 || table[slot].score > table[winner].score))
            winner = slot;
    }
    return winner;
}

void GameEngine::onStartGame(int slot, const QList<QByteArray>& fields)
{
    namespace in = msg::c2s::field;
    if (fields.size() <= in::StartGame::lists) {
        m_room.send(slot, msg::Build(s2c::Notice, {texts::kStartGameNeedsFields}));
        return;
    }
    QList<QByteArray> lists;
    for (const QByteArray& name : msg::DecodeNameList(fields[in::StartGame::lists])) {
        if (m_wordLists.contains(name))
            lists.append(name);
    }
    if (lists.isEmpty()) {
        m_room.send(slot, msg::Build(s2c::Notice, {texts::kStartGameNeedsLists}));
        return;
    }

    m_room.setStatus(slot, QString::fromLatin1(texts::kStartedGame));
    const QByteArray word = PickWord(lists);
    if (word.isEmpty())
        return;
    const std::optional<Artist> artist = ChooseArtist(); // the sender is logged in: never empty
    if (!artist)
        return;
    m_artistId = artist->id;
    m_artistSlot = artist->slot;
    ClearFoundFlags();
    m_roomName = fields[0];
    m_roomDescription = fields[1];
    m_playerLimit = ReadInt32(fields[2]);
    m_totalRounds = ReadInt32(fields[3]);
    m_gameWordLists = lists;
    m_currentWord = word;
    // Not a rule of the round: a hint left from a game this start replaced
    // would otherwise reach players who join now.
    m_currentHint.clear();
    m_currentRound = 1;
    // The timer goes on with whatever phase and interval it has.
    m_scorePool = m_room.settings().scorePoolStart;
    Enable(*m_tmrGameScore);
    Enable(*m_tmrGameTime);
    m_roundOpen = true;
    // A new game: nobody's old score comes back, and every pad clears itself.
    m_room.forgetLeftScores();
    m_room.padsCleared(false);
    m_room.broadcast(msg::Build(s2c::NewArtist, {NumberText(m_artistId)}), -1);
    m_room.send(m_artistSlot, msg::Build(s2c::NewWord, {m_currentWord}));
}

void GameEngine::DealNewWord(bool announceRound)
{
    const QByteArray word = PickWord(m_gameWordLists);
    if (word.isEmpty())
        return;
    const std::optional<Artist> artist = ChooseArtist();
    if (!artist) {
        StopGame();
        return;
    }
    m_artistId = artist->id;
    m_artistSlot = artist->slot;
    ClearFoundFlags();
    m_currentWord = word;
    m_currentHint.clear();
    m_roundOpen = true;
    m_scorePool = m_room.settings().scorePoolStart;
    Enable(*m_tmrGameScore);
    Enable(*m_tmrGameTime);

    m_room.padsCleared(announceRound);
    if (announceRound)
        m_room.broadcast(msg::Build(s2c::NewRound, {NumberText(m_currentRound)}), -1);
    m_room.broadcast(msg::Build(s2c::NewArtist, {NumberText(m_artistId)}), -1);
    m_room.send(m_artistSlot, msg::Build(s2c::NewWord, {m_currentWord}));
}

void GameEngine::GameTimeTick()
{
    const ServerSettings& settings = m_room.settings();
    switch (m_phase) {
    case 0:
    case 1:
    case 2:
        // A word shorter than the hint is given whole.
        m_currentHint = CutTo(m_currentWord, m_phase + 1);
        setPhase(m_phase + 1, settings.hintIntervalMs);
        m_room.broadcast(msg::Build(s2c::Hint, {m_currentHint}), -1);
        break;
    case 3:
        setPhase(4, settings.roundPauseMs);
        m_roundOpen = false;
        m_tmrGameScore->stop();
        m_room.broadcast(msg::Build(s2c::EndOfRound, {m_currentWord}), -1);
        break;
    case 4:
        if (m_currentRound < m_totalRounds) {
            setPhase(5, settings.roundPauseMs);
            break;
        }
        setPhase(5, settings.gameOverPauseMs);
        m_currentRound = 0;
        if (const int winner = FindWinner())
            m_room.broadcast(msg::Build(s2c::Winner, {NumberText(m_room.players()[winner].connectionId)}),
                             -1);
        ClearAllScores();
        m_room.forgetLeftScores();
        m_room.broadcast(msg::Build(s2c::ResetScores), -1);
        break;
    case 5:
        setPhase(0, settings.guessTimeMs);
        ++m_currentRound;
        DealNewWord(true);
        break;
    }
}

void GameEngine::GameScoreTick()
{
    if (m_scorePool >= 2)
        m_scorePool -= 2;
}

void GameEngine::onSkipWord(int slot)
{
    ConnectionSlot& s = m_room.players()[slot];
    if (!m_roundOpen || s.connectionId != m_artistId)
        return;
    m_roundOpen = false;
    m_tmrGameTime->stop();
    s.score = AddPoints(s.score, -std::int64_t(m_room.settings().skipPenalty));
    const QByteArray pointsChanged =
        msg::Build(s2c::PointsChg, {NumberText(s.connectionId), NumberText(s.score)});
    m_room.setStatus(slot, QString::fromLatin1(texts::kSkippedWord));
    --m_currentRound; // the coming phase "5" plays the same round number again
    setPhase(4, kSkipDelayMs);
    m_tmrGameTime->start();

    m_room.broadcast(msg::Build(s2c::WordSkipped, {m_currentWord}), -1);
    m_room.broadcast(pointsChanged, -1);
}

void GameEngine::StopGame()
{
    m_roundOpen = false;
    m_tmrGameTime->stop();
    setPhase(0, m_room.settings().guessTimeMs);
    m_tmrGameScore->stop();
    m_scorePool = m_room.settings().scorePoolStart;
    m_foundCount = 0;
    m_currentRound = 0;
    m_currentWord.clear();
    m_currentHint.clear();
}

void GameEngine::ArtistLeft()
{
    m_tmrGameTime->stop();
    setPhase(5, kArtistLeftDelayMs);
    m_tmrGameTime->start();
    m_room.broadcast(msg::Build(s2c::Notice, {texts::kArtistLeft}), -1);
}

void GameEngine::sendGameRunning(int slot)
{
    if (m_roundOpen)
        m_room.send(slot, msg::Build(s2c::GameRunning, {NumberText(m_artistId), m_currentHint}));
}

// ---- guesses and scores ---------------------------------------------------------------

bool GameEngine::CheckGuess(QByteArrayView text, int slot)
{
    ConnectionSlot& s = m_room.players()[slot];
    const bool found =
        !s.foundWord &&
        FromWire(text.toByteArray()).compare(FromWire(m_currentWord), Qt::CaseInsensitive) == 0;
    if (found) {
        ++m_foundCount;
        s.score = AddPoints(s.score, m_scorePool);
        if (m_room.connectionCount() > 2 && m_foundCount == 1)
            s.score = AddPoints(s.score, m_room.settings().firstFinderBonus);
        s.foundWord = true;
        const QByteArray id = NumberText(s.connectionId);
        const QByteArray pointsChanged = msg::Build(s2c::PointsChg, {id, NumberText(s.score)});
        m_room.broadcast(msg::Build(s2c::WordFound, {NumberText(slot), id}), -1);
        m_room.broadcast(pointsChanged, -1);
    }
    checkEarlyEnd();
    return found;
}

void GameEngine::checkEarlyEnd()
{
    if (m_foundCount != m_room.connectionCount() - 1)
        return;
    // Armed once: chat from the finders in the last half second must not
    // keep pushing the end of the round away.
    if (m_phase == 3 && m_tmrGameTime->isActive() && m_tmrGameTime->interval() == kEarlyEndDelayMs)
        return;
    m_tmrGameTime->stop();
    setPhase(3, kEarlyEndDelayMs);
    m_tmrGameTime->start();
}

void GameEngine::connectionClosed(bool hadFoundWord)
{
    // Only a finder leaving lowers the count: one who had not found the word
    // would otherwise keep the round from ending when everyone left has.
    if (hadFoundWord && m_foundCount > 0)
        --m_foundCount;
}

void GameEngine::afterConnectionClosed(std::int32_t closedId)
{
    if (m_room.connectionCount() < 2) {
        StopGame();
        return;
    }
    if (!isRunning())
        return;
    if (closedId == m_artistId)
        ArtistLeft();
    else if (m_roundOpen && m_foundCount > 0)
        checkEarlyEnd();
}

} // namespace dv
