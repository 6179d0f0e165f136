/*
 * Runs the rounds of a drawing and guessing game inside a GameRoom. A start or a new deal picks a
 * word and an artist, then either offers the artist a choice of words or sets the word at once.
 * m_tmrGameTime then steps through m_phase: 0 to 2 give hints, 3 ends the round, 4 pauses or ends
 * the game, and 5 deals the next word. m_tmrGameScore shrinks the score pool that each finder is
 * paid, and m_tmrChoice bounds the choice. Guesses and closing connections feed m_foundCount,
 * which can cut a round short.
 */
#include "server/core/GameEngine.h"

#include "shared/Frame.h"
#include "shared/Messages.h"
#include "shared/Numbers.h"
#include "server/core/GameRoom.h"
#include "server/core/GuessRules.h"
#include "server/core/ServerTexts.h"
#include "shared/Text.h"
#include "shared/Timer.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace dv {

namespace s2c = msg::s2c;

// Each timer calls back into this engine, so the engine must outlive the timers' firing.
GameEngine::GameEngine(GameRoom& room, RandomSource& random)
    : m_room(room), m_random(random),
      m_tmrGameTime(room.createTimer(kFirstGuessTimeMs, [this] { GameTimeTick(); })),
      m_tmrGameScore(room.createTimer(kScoreTickMs, [this] { GameScoreTick(); })),
      m_tmrChoice(room.createTimer(kChoiceTimeMs, [this] { ChoiceTimeout(); }))
{
}

GameEngine::~GameEngine() = default;

namespace {
// Enabling a timer that runs already leaves its countdown alone.
void Enable(Timer& timer)
{
    if (!timer.isActive())
        timer.start();
}
} // namespace

bool GameEngine::isRunning() const
{
    // The game timer also runs during the pauses of phases 4 and 5, so a game counts as running
    // between rounds too.
    return m_tmrGameTime->isActive() || m_roundOpen || isChoosing();
}

// Only the phase and interval change here; callers stop and start the timer around this call when
// the new step must count from now.
void GameEngine::setPhase(int phase, int intervalMs)
{
    m_phase = phase;
    m_tmrGameTime->setInterval(intervalMs);
}

// ---- word lists ---------------------------------------------------------------------

void GameEngine::onGetWordLists(int slot)
{
    // Names go out in groups, and sending stops at the first failed send; the others hear that a
    // game is being set up only once the whole list reached the asker.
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
    // An empty pick ends the game on the spot, so every caller must return when the word comes
    // back empty.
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
    std::vector<GameRoom::Player> players = m_room.players();
    // The first player in slot order who is present and has not drawn yet.
    auto chosen = std::find_if(players.begin(), players.end(),
                               [](const GameRoom::Player& p) { return !p.away && !p.standing.hasDrawn; });
    if (chosen == players.end()) {
        // Everybody has drawn (or asked not to): a new cycle from the lowest slot.
        for (GameRoom::Player& p : players)
            p.standing.hasDrawn = false;
        // After the reset the first player is taken even if away; e.g. players A (drawn), B (away)
        // and C (drawn) give A. Only an empty room yields no artist.
        chosen = players.begin();
    }
    if (chosen == players.end())
        return std::nullopt;
    chosen->standing.hasDrawn = true;
    return Artist{chosen->id, chosen->slot};
}

void GameEngine::ClearFoundFlags()
{
    for (GameRoom::Player& p : m_room.players())
        p.standing.foundWord = false;
    m_foundCount = 0;
}

void GameEngine::ClearAllScores()
{
    for (GameRoom::Player& p : m_room.players()) {
        p.standing.setScore(0);
        p.standing.foundWord = false;
    }
}

void GameEngine::LogFinalScores()
{
    QList<texts::FinalScore> scores;
    for (const GameRoom::Player& p : m_room.players())
        scores.append({p.nickname, p.id, p.standing.score()});
    m_room.log(LogKind::General, LogIcon::Information, texts::GameOver(scores));
}

std::optional<std::int32_t> GameEngine::FindWinner()
{
    std::optional<GameRoom::Player> winner;
    for (const GameRoom::Player& p : m_room.players()) {
        // A strict comparison: on a tie the earliest player in the list wins.
        if (!winner || p.standing.score() > winner->standing.score())
            winner.emplace(p);
    }
    if (!winner)
        return std::nullopt;
    return winner->id;
}

void GameEngine::onStartGame(int slot, const QList<QByteArray>& fields)
{
    namespace in = msg::c2s::field;
    // Only the field count up to the list field is checked; names that match no known word list
    // are dropped without notice.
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
    // The word is picked before the artist, so a failed pick stops the game before any player is
    // marked as having drawn.
    const QByteArray word = PickWord(lists);
    if (word.isEmpty())
        return;
    const std::optional<Artist> artist = ChooseArtist(); // the sender is logged in: never empty
    if (!artist)
        return;
    cancelChoice();
    m_artistId = artist->id;
    m_artistSlot = artist->slot;
    ClearFoundFlags();
    m_roomName = fields[0];
    m_roomDescription = fields[1];
    m_playerLimit = ReadInt32(fields[2]);
    m_totalRounds = ReadInt32(fields[3]);
    m_gameWordLists = lists;
    // The times the starter set up, else the server's; they hold for every
    // game that follows on from this one.
    const std::optional<RoundTimes> setUp = std::exchange(m_room.player(slot).gameTimes, std::nullopt);
    m_times = setUp.value_or(m_room.settings().roundTimes);
    m_wordChoice.newGame();
    // Not a rule of the round: a hint left from a game this start replaced
    // would otherwise reach players who join now.
    m_currentHint.clear();
    m_currentRound = 1;
    // A new game: nobody's old score comes back, and every pad clears itself.
    m_room.forgetLeftScores();
    m_room.padsCleared(false);
    m_room.broadcast(msg::Build(s2c::NewArtist, {NumberText(m_artistId)}), -1);
    if (offerChoice(word))
        return;
    // A game on today's times started without GAMETIMES goes on with
    // whatever phase and interval the timer has; any other starts from the word.
    SetWord(word, !setUp && m_times == RoundTimes{});
}

void GameEngine::DealNewWord(bool announceRound)
{
    // Called with true from phase 5, where a new round also resets every pad's colour and brush.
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

    m_room.padsCleared(announceRound);
    if (announceRound)
        m_room.broadcast(msg::Build(s2c::NewRound, {NumberText(m_currentRound)}), -1);
    m_room.broadcast(msg::Build(s2c::NewArtist, {NumberText(m_artistId)}), -1);
    if (!offerChoice(word))
        SetWord(word, false);
}

bool GameEngine::offerChoice(const QByteArray& word)
{
    const int count = m_room.settings().wordChoices;
    // A choice needs at least two offered words in the settings and an artist whose client knows
    // the extension; otherwise the caller sets the word directly.
    if (count < 2 || !m_room.player(m_artistSlot).uses(ext::Extension::WordChoice))
        return false;
    bool first = true;
    const QList<QByteArray> words = m_wordChoice.offer(count, [&] {
        // The first call returns the word already picked; every later call draws a fresh one from
        // the game's lists.
        return std::exchange(first, false) ? word : m_wordLists.pickWord(m_gameWordLists, m_random).word;
    });
    if (words.size() < 2)
        return false; // the lists hold one word: nothing to choose
    // Nothing runs and nobody guesses until the word is set.
    m_choices = words;
    m_roundOpen = false;
    m_currentWord.clear();
    m_currentHint.clear();
    m_tmrGameTime->stop();
    m_tmrGameScore->stop();
    m_tmrChoice->start();
    // Whole seconds, rounded down.
    const QByteArray seconds = NumberText(kChoiceTimeMs / 1000);
    m_room.send(m_artistSlot, msg::Build(s2c::WordChoice, {seconds, words.join(kListSeparator)}));
    sendToUsers(ext::Extension::WordChoice, msg::Build(s2c::Choosing, {NumberText(m_artistId), seconds}),
                m_artistSlot);
    return true;
}

void GameEngine::onChooseWord(int slot, QByteArrayView choice)
{
    // Both slot and id must match, so a player who took the artist's old slot cannot choose.
    if (!isChoosing() || slot != m_artistSlot || m_room.player(slot).id != m_artistId)
        return;
    const std::int32_t number = ReadInt32(choice);
    // The choice is 1-based: "2" picks m_choices[1]; any number outside the list is ignored.
    if (number < 1 || number > m_choices.size())
        return;
    // Copied first, because SetWord clears m_choices through cancelChoice.
    const QByteArray word = m_choices[number - 1];
    SetWord(word, false);
}

void GameEngine::ChoiceTimeout()
{
    if (!isChoosing())
        return;
    // With no answer in time the first offered word, the one picked originally, is used; it is
    // copied for the same reason as in onChooseWord.
    const QByteArray word = m_choices.first();
    SetWord(word, false);
}

void GameEngine::cancelChoice()
{
    m_tmrChoice->stop();
    m_choices.clear();
}

void GameEngine::SetWord(const QByteArray& word, bool runOn)
{
    cancelChoice();
    m_currentWord = word;
    m_currentHint.clear();
    m_wordChoice.remember(word);
    m_roundOpen = true;
    m_scorePool = m_room.settings().scorePoolStart;
    // Enable leaves a running score timer alone, so a word set in the middle of a game keeps the
    // tick rhythm.
    Enable(*m_tmrGameScore);
    if (runOn) {
        Enable(*m_tmrGameTime);
    } else {
        m_tmrGameTime->stop();
        // Starting at phase 3 - hints leaves exactly `hints` hint ticks before the phase that ends
        // the round; e.g. 2 hints start at phase 1, give hints at phases 1 and 2, and phase 3 ends
        // the round.
        setPhase(3 - m_times.hints, m_times.firstStepMs());
        m_tmrGameTime->start();
    }
    m_room.send(m_artistSlot, msg::Build(s2c::NewWord, {m_currentWord}));
    if (const int left = timeLeftMs(); left >= 0)
        sendToUsers(ext::Extension::RoundTimes, msg::Build(s2c::TimeLeft, {NumberText(left)}), -1);
}

int GameEngine::timeLeftMs() const
{
    if (!m_roundOpen || !m_tmrGameTime->isActive() || m_phase > 3)
        return -1;
    // The rest of the current step plus the hint steps still to come: e.g. phase 1 with 5000 ms
    // left and a spacing of 20000 ms gives 5000 + 2 * 20000 = 45000.
    return int(m_tmrGameTime->remainingMs()) + (3 - m_phase) * m_times.hintSpacingMs();
}

void GameEngine::sendToUsers(ext::Extension extension, QByteArrayView frame, int exceptedSlot)
{
    for (const GameRoom::Player& p : m_room.players()) {
        if (p.slot != exceptedSlot && p.uses(extension))
            m_room.send(p.slot, frame);
    }
}

void GameEngine::onGameTimes(int slot, const QList<QByteArray>& fields)
{
    namespace in = msg::c2s::field;
    const GameRoom::Player p = m_room.player(slot);
    // Times from a client without the extension are ignored; accepted ones are clamped and only
    // used when this player next starts a game.
    if (p.uses(ext::Extension::RoundTimes))
        p.gameTimes = RoundTimes::Clamped(ReadInt32(fields[in::GameTimes::seconds]),
                                          ReadInt32(fields[in::GameTimes::hints]),
                                          m_room.settings().roundTimes.hintIntervalMs / 1000);
}

void GameEngine::GameTimeTick()
{
    const ServerSettings& settings = m_room.settings();
    switch (m_phase) {
    case 0:
    case 1:
    case 2:
        // A letter more each hint, from the round's first phase; a word
        // shorter than the hint is given whole.
        m_currentHint = CutTo(m_currentWord, m_phase - (3 - m_times.hints) + 1);
        setPhase(m_phase + 1, m_times.hintSpacingMs());
        m_room.broadcast(msg::Build(s2c::Hint, {m_currentHint}), -1);
        break;
    case 3:
        setPhase(4, settings.roundPauseMs);
        m_roundOpen = false;
        m_tmrGameScore->stop();
        m_room.broadcast(msg::Build(s2c::EndOfRound, {m_currentWord}), -1);
        break;
    case 4:
        // More rounds to play: only a pause, and phase 5 deals the next word.
        if (m_currentRound < m_totalRounds) {
            setPhase(5, settings.roundPauseMs);
            break;
        }
        setPhase(5, settings.gameOverPauseMs);
        // Set to 0 so that phase 5's increment starts the next game at round 1; the game goes on
        // by itself after the pause.
        m_currentRound = 0;
        // The winner is found before ClearAllScores wipes the scores.
        if (const auto winner = FindWinner())
            m_room.broadcast(msg::Build(s2c::Winner, {NumberText(*winner)}), -1);
        LogFinalScores();
        ClearAllScores();
        m_room.forgetLeftScores();
        m_room.broadcast(msg::Build(s2c::ResetScores), -1);
        break;
    case 5:
        ++m_currentRound;
        DealNewWord(true);
        break;
    }
}

void GameEngine::GameScoreTick()
{
    // The pool stops falling once less than one drop is left, so it never goes negative.
    if (m_scorePool >= kScoreDropPerTick)
        m_scorePool -= kScoreDropPerTick;
}

void GameEngine::onSkipWord(int slot)
{
    const GameRoom::Player artist = m_room.player(slot);
    if (!m_roundOpen || artist.id != m_artistId)
        return;
    m_roundOpen = false;
    m_tmrGameTime->stop();
    // The penalty is taken from the artist's score and the new total is broadcast after the skip
    // notice.
    artist.standing.addPoints(-std::int64_t(m_room.settings().skipPenalty));
    const QByteArray pointsChanged =
        msg::Build(s2c::PointsChg, {NumberText(artist.id), NumberText(artist.standing.score())});
    m_room.setStatus(slot, QString::fromLatin1(texts::kSkippedWord));
    --m_currentRound; // the coming phase "5" plays the same round number again
    // Phase 4 with the short skip delay, then phase 5 deals a new word; the round is not announced
    // as ended.
    setPhase(4, kSkipDelayMs);
    m_tmrGameTime->start();

    m_room.broadcast(msg::Build(s2c::WordSkipped, {m_currentWord}), -1);
    m_room.broadcast(pointsChanged, -1);
}

void GameEngine::StopGame()
{
    cancelChoice();
    m_roundOpen = false;
    m_tmrGameTime->stop();
    // Ready for a game on today's times, which runs on from here.
    setPhase(0, RoundTimes{}.firstStepMs());
    m_tmrGameScore->stop();
    m_scorePool = m_room.settings().scorePoolStart;
    m_foundCount = 0;
    m_currentRound = 0;
    m_currentWord.clear();
    m_currentHint.clear();
}

void GameEngine::ArtistLeft()
{
    cancelChoice();
    m_tmrGameTime->stop();
    // Straight to phase 5: after the delay a new word and artist are dealt, and the round number
    // moves on.
    setPhase(5, kArtistLeftDelayMs);
    m_tmrGameTime->start();
    m_room.broadcast(msg::Build(s2c::Notice, {texts::kArtistLeft}), -1);
}

void GameEngine::sendGameRunning(int slot)
{
    const GameRoom::Player p = m_room.player(slot);
    if (m_roundOpen) {
        m_room.send(slot, msg::Build(s2c::GameRunning, {NumberText(m_artistId), m_currentHint}));
        if (const int left = timeLeftMs(); left >= 0 && p.uses(ext::Extension::RoundTimes))
            m_room.send(slot, msg::Build(s2c::TimeLeft, {NumberText(left)}));
    } else if (isChoosing()) {
        // The artist is known while the word is still being chosen.
        m_room.send(slot, msg::Build(s2c::GameRunning, {NumberText(m_artistId), QByteArray()}));
        if (p.uses(ext::Extension::WordChoice)) {
            // Rounded up: 1001 ms left show as 2 seconds.
            const auto seconds = int((m_tmrChoice->remainingMs() + 999) / 1000);
            m_room.send(slot, msg::Build(s2c::Choosing, {NumberText(m_artistId), NumberText(seconds)}));
        }
    }
}

// ---- guesses and scores ---------------------------------------------------------------

bool GameEngine::CheckGuess(QByteArrayView text, int slot)
{
    const GameRoom::Player guesser = m_room.player(slot);
    Standing& standing = guesser.standing;
    // foundWord stops a finder from being paid twice.
    const bool found = !standing.foundWord && IsSameWord(text, m_currentWord);
    if (found) {
        ++m_foundCount;
        standing.addPoints(m_scorePool);
        // The bonus for the first finder is paid only when more than two players are connected.
        if (m_room.connectionCount() > 2 && m_foundCount == 1)
            standing.addPoints(m_room.settings().firstFinderBonus);
        standing.foundWord = true;
        const QByteArray id = NumberText(guesser.id);
        const QByteArray pointsChanged = msg::Build(s2c::PointsChg, {id, NumberText(standing.score())});
        m_room.broadcast(msg::Build(s2c::WordFound, {NumberText(slot), id}), -1);
        m_room.broadcast(pointsChanged, -1);
    }
    // Checked after every guess, right or wrong.
    checkEarlyEnd();
    return found;
}

void GameEngine::wrongGuessRelayed(QByteArrayView text, int slot)
{
    const GameRoom::Player p = m_room.player(slot);
    if (m_roundOpen && m_room.settings().closeGuesses && p.uses(ext::Extension::CloseGuess) &&
        !p.standing.foundWord && p.id != m_artistId && IsCloseGuess(text, m_currentWord))
        m_room.send(slot, msg::Build(s2c::CloseGuess, {text}));
}

void GameEngine::checkEarlyEnd()
{
    // The round ends early once everyone but the artist has found the word; e.g. 4 connections and
    // 3 finders.
    if (m_foundCount != m_room.connectionCount() - 1)
        return;
    // Armed once: chat from the finders in the last half second must not
    // keep pushing the end of the round away.
    if (m_phase == 3 && m_tmrGameTime->isActive() && m_tmrGameTime->interval() == kEarlyEndDelayMs)
        return;
    m_tmrGameTime->stop();
    // Phase 3 makes the next tick end the round after the short delay.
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
    // With fewer than two players there is nobody left to guess.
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
