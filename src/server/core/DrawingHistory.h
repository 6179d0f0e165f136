#pragma once
// The picture as it stands on every pad, kept so that a player who joins in
// the middle of a round sees it too.
//
// How it works
// - Every drawing frame the server relays is kept as it went out (sender ID
//   included) from the moment the picture was last cleared: a relayed "CL"
//   or a new artist (every pad clears itself on "NEWARTIST"). A newcomer
//   gets "CL", then the pen state the pads had when the picture began, then
//   the frames, right after its login messages; replaying them leaves its
//   pad equal to the others' (spray apart, which every pad draws with its
//   own random points).
// - The pen state lives on the pads, not in the picture: the last "PA",
//   "DW" and "FT" relayed before the picture began, and an "ER" after that
//   "PA" (a replayed eraser leaves the fill colour white). A new round
//   ("NEWROUND") resets every pad's colour and brush, not its fill style. An
//   eraser dab on a blank pad draws white on white, so replaying it is
//   harmless.
// - A "UN" right after a "CL" (before the next "CU") brings back the picture
//   from before the clear, since each pad took its undo snapshot just before
//   clearing. So the picture before the last clear is kept until the next
//   "CU", and such a "UN" joins the two.
// - Bounded: past kMaxFrames frames or kMaxBytes bytes the picture is
//   dropped and nothing more is kept until the next clear; a newcomer then
//   starts blank, as it would without this history. kMaxBytes is half of
//   what a connection may leave unsent (WritePath::kMaxUnsentOutput), so
//   the picture and the login replies fit in what a newcomer may have waiting.

#include "shared/Drawing.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace dv {

class DrawingHistory {
public:
    static constexpr qsizetype kMaxFrames = 20000;
    static constexpr qsizetype kMaxBytes = 512 * 1024;

    // A drawing frame exactly as the server relayed it.
    void relayed(DrawCode code, const QByteArray& frame);
    // A new artist: every pad was cleared; with a new round ("NEWROUND")
    // every pad's colour and brush were also reset.
    void newArtist(bool newRound);

    // What a newcomer is sent, in order; empty when there is nothing to show.
    QList<QByteArray> forNewcomer() const;
    // Whether the current picture outgrew the bound (until the next clear).
    bool overflowed() const { return m_current.overflowed; }

private:
    // The pen state of the pads, as the frames that set it.
    struct PenState {
        std::optional<QByteArray> fillStyle; // "FT"
        std::optional<QByteArray> width;     // "DW"
        std::optional<QByteArray> colour;    // "PA"
        std::optional<QByteArray> eraser;    // an "ER" after the last "PA": fill colour white
        void apply(DrawCode code, const QByteArray& frame);
        QList<QByteArray> frames() const;
    };
    struct Picture {
        PenState penAtStart;
        QList<QByteArray> frames;
        qsizetype bytes = 0;
        bool overflowed = false;
        bool isBlank() const { return frames.isEmpty() && !overflowed; }
        void append(const QByteArray& frame);
        void append(const QList<QByteArray>& more, qsizetype moreBytes);
        void drop(); // past the bound: keep nothing until the next clear
    };

    void startPicture();

    PenState m_pen; // as the pads have it now
    Picture m_current;
    // The picture before the last "CL", while a "UN" can still bring it back.
    std::optional<Picture> m_beforeClear;
    std::optional<QByteArray> m_clearFrame;
};

} // namespace dv
