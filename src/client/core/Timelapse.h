#pragma once
// Pictures made from the album's rounds: a round's timelapse, rebuilt by
// replaying its frames on a fresh pad with the pad's own replay; thumbnails;
// a whole game on one contact sheet.

#include "client/core/Album.h"
#include "client/core/DrawingPad.h"

#include "shared/Timer.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace dv::client {

// A timelapse plays 10 frames a second and never holds more than 10 frames a
// second of play; its last frame, the final picture, stays 2 s; it lasts at
// most 10 s.
inline constexpr int kTimelapseFrameCs = 10;
inline constexpr int kTimelapseHoldCs = 200;
inline constexpr int kTimelapseMaxCs = 1000;
inline constexpr int kTimelapseMaxFrames = (kTimelapseMaxCs - kTimelapseHoldCs) / kTimelapseFrameCs + 1;
// How long a find's caption stays, in frames.
inline constexpr int kCaptionFrames = 10;

// A round's frames replayed in order on a pad of its own, which starts white
// with the pen the round started with. Spray dots are random on every pad, so
// a replayed spray differs from the one seen in its dots only.
class RoundReplay {
public:
    explicit RoundReplay(const AlbumRound& round);
    // Replays every frame that arrived up to `ms` on the round's clock.
    void AdvanceTo(std::int64_t ms);
    void AdvanceToEnd();
    const QImage& picture() const { return m_pad.image(); }

private:
    const AlbumRound& m_round;
    VirtualClock m_clock;
    std::unique_ptr<RandomSource> m_random;
    DrawingPad m_pad;
    std::size_t m_next = 0;
};

// The number of frames of a round's timelapse, the final picture included.
int TimelapseFrameCount(std::int64_t lengthMs);
// Each frame of the timelapse in order, with its delay in hundredths of a
// second: the replay sampled evenly over the round, the finders named for a
// moment after each find, then the round's final picture as it ended.
void ForEachTimelapseFrame(const AlbumRound& round, const std::function<void(const QImage&, int delayCs)>& take);
// The timelapse as an animated GIF; empty when it could not be written.
QByteArray TimelapseGif(const AlbumRound& round);

// "Round 3 - apple", "drawn by Ann", and who found the word when (or that
// it was skipped or not found).
QStringList RoundCaption(const AlbumRound& round);
// The final picture at `width` pixels wide.
QImage Thumbnail(const AlbumRound& round, int width);
// Every round of a game in a grid, each picture half size with its caption.
QImage ContactSheet(const AlbumGame& game);

} // namespace dv::client
