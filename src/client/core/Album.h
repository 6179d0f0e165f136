#pragma once
// The album: what this client saw of each round of the current game and the
// one before it, so a player can look at the drawings again and save them.
//
// How a round is recorded:
//   NewRound        notes the round's number (0 when we joined mid-round)
//   ArtistNamed     told just before the pad is cleared for the artist: the
//                   round's clock starts, its pen is taken, frames count
//                   from here. Without "NEWROUND" first it is the first round
//                   of a game started from the setup dialog.
//   JoinedRunningRound  the same for the round running as we log in
//   Frame           every drawing command the pad replayed or drew, with its
//                   time on the round's clock
//   WordKnown, WordFound, RoundEnded (the final picture is taken here)
// A round still open when the next starts, the game ends or the connection
// ends is closed with the picture the pad shows then. A game ends at the
// winner, at a game started from the setup dialog, or when a round's number
// falls below the last one (another game, or another room).

#include "client/core/DrawingPad.h"
#include "client/core/PadOperations.h"

#include "shared/Drawing.h"
#include "shared/Timer.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace dv::client {

struct AlbumFrame {
    std::int64_t atMs = 0;  // on the round's clock
    DrawCommand command;
};

struct AlbumFind {
    QByteArray name;
    std::int64_t atMs = 0;
};

struct AlbumRound {
    int number = 0;  // 0: the round was running when we joined
    QByteArray artist;
    QByteArray word;  // empty until the artist's word or the round's end tells it
    bool skipped = false;
    std::vector<AlbumFind> finds;
    std::vector<AlbumFrame> frames;
    bool cut = false;  // frames came after the round's bound and were not kept
    // The pen the pad drew with when the round's picture was cleared: a
    // replay starts from it.
    PenState startPen;
    int startPalette = 0;
    std::int64_t lengthMs = 0;
    QImage finalPicture;
};

struct AlbumGame {
    std::vector<AlbumRound> rounds;
};

class AlbumRecorder {
public:
    // As many frames as the server keeps of one round's picture: more than a
    // whole round of quick strokes, and a bound on what a server can make us
    // keep.
    static constexpr int kMaxFramesPerRound = 20000;
    // A game of the server's longest setup has far fewer; a server that never
    // ends its game starts a new one in the album here.
    static constexpr int kMaxRoundsPerGame = 100;
    // Finds beyond a room's worth of players are a faulty server's repeats.
    static constexpr int kMaxFindsPerRound = 64;

    // `clock` gives the time, `pad` the pictures and the pen.
    AlbumRecorder(const TimerFactory& clock, const DrawingPad& pad);

    void NewRound(int number);
    void ArtistNamed(const QByteArray& artist);
    void JoinedRunningRound(const QByteArray& artist);
    void WordKnown(const QByteArray& word);
    void WordFound(const QByteArray& name);
    void Frame(const DrawCommand& command);
    void RoundEnded(const QByteArray& word, bool skipped);
    void GameEnded();
    void ConnectionEnded();

    // Closed rounds only; the round being drawn joins its game as it ends.
    const AlbumGame& currentGame() const { return m_current; }
    const AlbumGame& lastGame() const { return m_last; }
    bool roundOpen() const { return m_open.has_value(); }

    // Told whenever a round is closed or a game moves on.
    std::function<void()> changed;

private:
    void CloseRound();
    void StartNewGame();
    void BeginDrawing(const QByteArray& artist);
    std::int64_t Elapsed() const;

    const TimerFactory& m_clock;
    const DrawingPad& m_pad;
    AlbumGame m_current;
    AlbumGame m_last;
    std::optional<AlbumRound> m_open;
    bool m_drawing = false;  // the open round's picture has been cleared for its artist
    std::int64_t m_startedAt = 0;
};

} // namespace dv::client
