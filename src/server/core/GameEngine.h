#pragma once
// The game: word lists, rounds driven by one phase timer, hints, guesses and
// the score pool. It lives inside ServerCore, which calls the hooks below from
// its dispatcher and from CloseSlot; the engine reaches the room only through
// the GameRoom it is given.
//
// How it works (tmrGameTime, its phase beside it)
//   "STARTGAME": artist and word dealt; the timer runs on with whatever phase
//   and interval it has (40 s / phase "0" after start-up, 50 s after a stop).
//   phase 0, 1, 2: a hint letter more, next in 10 s
//   phase 3: "ENDOFROUND", guessing closed, next in 3 s
//   phase 4: last round played? "WINNER", scores reset, next in 8 s; else 3 s
//   phase 5: next round: artist, word, "NEWROUND", next in 50 s (phase 0)
// An early end (everyone found the word) jumps to phase 3 in 0.5 s, a skipped
// word to phase 4 in 4 s (replaying the round number), an artist who left to
// phase 5 in 4 s. StopGame returns to idle. tmrGameScore drains the pool by
// 2 a second from 200 while a word is out.
//
// Beyond the original game, each with a player whose client named it in the
// extension offer (Extensions.h), and nobody else:
// - "choose": such an artist gets several words (WORDCHOICE) instead of
//   one, the others who named it are told (CHOOSING); the round's word is
//   set when the artist picks one (CHOOSEWORD) or, after kChoiceTimeMs, the
//   first. Until then guessing is closed and tmrGameTime stopped.
// - "close": a wrong guess one edit from the word gets CLOSEGUESS, to its
//   guesser only; it is relayed as chat all the same.
// - "times": a game started after GAMETIMES runs on that round length and
//   number of hints; TIMELEFT goes with each new word and to a late joiner.
// The hints are a round's last steps: with fewer than three, the round
// starts at a later phase (3 - hints), and each hint is one letter more.
// A game on today's times started without GAMETIMES runs on from the
// timer's phase and interval, as described above; any other sets the timer.

#include "server/core/RoundTimes.h"
#include "server/core/WordChoice.h"
#include "server/core/WordLists.h"
#include "shared/Extensions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <optional>

namespace dv {

class GameRoom;
class Timer;
class RandomSource;

class GameEngine {
public:
    GameEngine(GameRoom& room, RandomSource& random);
    ~GameEngine();
    GameEngine(const GameEngine&) = delete;
    GameEngine& operator=(const GameEngine&) = delete;

    WordLists& wordLists() { return m_wordLists; }
    const WordLists& wordLists() const { return m_wordLists; }

    // ---- hooks called by the session core ------------------------------------
    void onGetWordLists(int slot);
    // The fields of "STARTGAME", whatever their number.
    void onStartGame(int slot, const QList<QByteArray>& fields);
    void onSkipWord(int slot);
    // "CHOOSEWORD": the number of the word the artist took.
    void onChooseWord(int slot, QByteArrayView choice);
    // "GAMETIMES": for the next game this player starts.
    void onGameTimes(int slot, const QList<QByteArray>& fields);
    // A chat line while a round is open; true when it was counted as a find
    // (the line is then neither relayed nor logged).
    bool CheckGuess(QByteArrayView text, int slot);
    // A chat line relayed while a round is open: a close guess is told to
    // its guesser.
    void wrongGuessRelayed(QByteArrayView text, int slot);
    // Sent to a player who has just received the user list.
    void sendGameRunning(int slot);
    // A connection closed; hadFoundWord: it had found the current word.
    void connectionClosed(bool hadFoundWord);
    // After the close was announced: stop, new artist, or an early end.
    void afterConnectionClosed(std::int32_t closedId);
    void StopGame();

    // ---- state, read by tests and the console ----------------------------------
    bool RoundOpen() const { return m_roundOpen; }
    // The artist is choosing the round's word.
    bool isChoosing() const { return !m_choices.isEmpty(); }
    const RoundTimes& roundTimes() const { return m_times; }
    bool isRunning() const;
    std::int32_t ArtistId() const { return m_artistId; }
    const QByteArray& CurrentWord() const { return m_currentWord; }
    const QByteArray& CurrentHint() const { return m_currentHint; }
    int CurrentRound() const { return m_currentRound; }
    int TotalRounds() const { return m_totalRounds; }
    int FoundCount() const { return m_foundCount; }
    int scorePool() const { return m_scorePool; }
    const QList<QByteArray>& GameWordLists() const { return m_gameWordLists; }

    // Interval of tmrGameTime at program start; later rounds use guessTimeMs.
    static constexpr int kFirstGuessTimeMs = 40000;
    static constexpr int kSkipDelayMs = 4000;
    static constexpr int kArtistLeftDelayMs = 4000;
    static constexpr int kEarlyEndDelayMs = 500;
    static constexpr int kScoreTickMs = 1000;
    static constexpr int kScoreDropPerTick = 2; // the pool loses this much each tick, down to 0
    static constexpr int kChoiceTimeMs = 15000;

private:
    struct Artist {
        std::int32_t id = 0;
        int slot = 0;
    };
    std::optional<Artist> ChooseArtist();
    void ClearFoundFlags();
    void ClearAllScores();
    // The connection ID of the highest score; on a tie the earlier slot.
    std::optional<std::int32_t> FindWinner();
    // The General log's line at a game's end, before the scores go back to 0.
    void LogFinalScores();
    void DealNewWord(bool announceRound);
    // Offers the artist a choice when its client takes one, with `word`
    // first; false when the word is to be set at once.
    bool offerChoice(const QByteArray& word);
    void ChoiceTimeout();
    void cancelChoice();
    // The round's word is set: guessing opens and the round's time runs,
    // from a fresh phase unless runOn (the timer then goes on as it is).
    // `word` must not be an element of m_choices, which this clears.
    void SetWord(const QByteArray& word, bool runOn);
    // Milliseconds until the open round ends by the clock; -1 when unknown.
    int timeLeftMs() const;
    void sendTimeLeft(int slot);
    // To every logged-in player whose client named the extension, but one.
    void sendToUsers(ext::Extension extension, QByteArrayView frame, int exceptedSlot);
    // A word from the game's lists; when none gives one the game is stopped,
    // the players and the operator told, and the result is empty.
    QByteArray PickWord(const QList<QByteArray>& lists);
    void GameTimeTick();
    void GameScoreTick();
    void ArtistLeft();
    void checkEarlyEnd();
    void setPhase(int phase, int intervalMs);

    GameRoom& m_room;
    RandomSource& m_random;
    WordLists m_wordLists;
    std::unique_ptr<Timer> m_tmrGameTime;
    std::unique_ptr<Timer> m_tmrGameScore;
    std::unique_ptr<Timer> m_tmrChoice; // the artist's time to choose
    int m_phase = 0;       // the phase of tmrGameTime, "0" to "5"
    int m_scorePool = 100; // beside tmrGameScore

    QByteArray m_roomName;
    QByteArray m_roomDescription;
    std::int32_t m_playerLimit = 0;
    int m_totalRounds = 0;
    QList<QByteArray> m_gameWordLists;
    int m_currentRound = 0;
    QByteArray m_currentWord;
    QByteArray m_currentHint;
    std::int32_t m_artistId = 0;
    int m_artistSlot = 0;
    bool m_roundOpen = false;
    int m_foundCount = 0;

    RoundTimes m_times;        // of the game being played
    WordChoice m_wordChoice;   // the words of this game so far
    QList<QByteArray> m_choices; // offered to the artist; empty unless choosing
};

} // namespace dv
