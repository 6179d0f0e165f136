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

#include "server/core/WordLists.h"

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
    // A chat line while a round is open; true when it was counted as a find
    // (the line is then neither relayed nor logged).
    bool CheckGuess(QByteArrayView text, int slot);
    // Sent to a player who has just received the user list.
    void sendGameRunning(int slot);
    // A connection closed; hadFoundWord: it had found the current word.
    void connectionClosed(bool hadFoundWord);
    // After the close was announced: stop, new artist, or an early end.
    void afterConnectionClosed(std::int32_t closedId);
    void StopGame();

    // ---- state, read by tests and the console ----------------------------------
    bool RoundOpen() const { return m_roundOpen; }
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

private:
    struct Artist {
        std::int32_t id = 0;
        int slot = 0;
    };
    std::optional<Artist> ChooseArtist();
    void ClearFoundFlags();
    void ClearAllScores();
    int FindWinner() const;
    void DealNewWord(bool announceRound);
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
};

} // namespace dv
