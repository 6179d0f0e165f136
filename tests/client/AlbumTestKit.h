#pragma once
// A pad and the album recorder that watches it, wired as the session wires
// them, and rounds played on them in virtual time.

#include "client/core/Album.h"
#include "client/core/DrawingPad.h"

#include "shared/Drawing.h"
#include "shared/Timer.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace dv::client::testing {

inline DrawCommand Command(DrawCode code, std::initializer_list<double> values = {})
{
    DrawCommand command{code};
    std::copy(values.begin(), values.end(), command.values.begin());
    return command;
}

inline const DrawCommand kStroke = Command(DrawCode::FH, {20, 20, 200, 120});

struct AlbumTestKit {
    // Replays a frame on the pad and records it.
    void draw(const DrawCommand& command)
    {
        pad.Replay(command);
        album.Frame(command);
    }
    // "NEWROUND", then the artist named and the pad cleared for the artist.
    void startRound(int number, const QByteArray& artist)
    {
        album.NewRound(number);
        album.ArtistNamed(artist);
        pad.Clear();
    }
    // A whole round: a stroke after 1 s, the end after 3 s.
    void playRound(int number, const QByteArray& artist = "Ann", const QByteArray& word = "apple")
    {
        startRound(number, artist);
        clock.advance(1000);
        draw(kStroke);
        clock.advance(2000);
        album.RoundEnded(word, false);
    }

    VirtualClock clock;
    std::unique_ptr<RandomSource> random = MakeRandomSource(7);
    DrawingPad pad{clock, *random, [](const DrawCommand&) {}};
    AlbumRecorder album{clock, pad};
};

} // namespace dv::client::testing
