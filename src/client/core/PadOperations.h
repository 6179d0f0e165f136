#pragma once
// The six drawing operations of the pad, as plain functions on its image and
// pen state. Local drawing and the replay of other players' commands call the
// very same functions, so a replayed action gives the artist's pixels (the
// spray pattern apart, which every client draws with its own random numbers).
//
// Coordinates may be anything a peer sends: negative, far beyond the pad,
// fractional. Each operation clips or clamps them before rasterising, so the
// cost of one operation is bounded by the pad's size, never by the numbers.
// Each returns the part of the pad it may have changed (its shape's bounding
// box and the pen's reach, cut to the pad; empty when it drew nothing), so
// that only that part needs repainting.

#include "shared/Constants.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

class QPainter;

namespace dv {
class RandomSource;
}

namespace dv::client {

// Pen widths a brush can give; a replayed width is clamped into this range.
inline constexpr int kMinPenWidth = 1;
inline constexpr int kMaxPenWidth = 8;

enum class FillStyle { Solid = 0, Hollow = 1 };

struct PenState {
    QColor penColour = Qt::black;
    int penWidth = 2;
    FillStyle fillStyle = FillStyle::Hollow;
    QColor fillColour = Qt::black;
};

// A white pad image.
QImage BlankPadImage();
// The whole pad, in pad pixels.
QRect PadRect();

// 1. A straight line from a to b in the pen colour and width (round ends, so
// a zero-length segment leaves a dot).
QRect DrawSegment(QImage& image, const PenState& pen, QPointF a, QPointF b);
// The same with a painter already active on the pad image.
QRect DrawSegment(QPainter& painter, const PenState& pen, QPointF a, QPointF b);

// 2. A white disc of radius 10 around the centre, outlined in white with the
// pen width. The fill colour stays white afterwards; the fill style is kept.
inline constexpr int kEraserRadius = 10;
QRect DrawEraserDab(QImage& image, PenState& pen, QPointF centre);

// 3. 40 points at offsets -10..+9 around the centre, each (w - 1) pixels wide
// for a pen width w of 2 or more, else 1.
inline constexpr int kSprayPoints = 40;
QRect DrawSprayBurst(QImage& image, const PenState& pen, QPointF centre, RandomSource& random);

// 4. The rectangle with these corners, outlined with the pen, its interior
// filled with the fill colour when the fill style is solid.
QRect DrawRectangle(QImage& image, const PenState& pen, double left, double top, double right, double bottom);

// 5. The ellipse inscribed in the box spanned by the two corners; nothing
// when the corners share their x.
QRect DrawEllipse(QImage& image, const PenState& pen, QPointF corner1, QPointF corner2);

// 6. Fills the 4-connected area of the seed pixel's colour with the pen
// colour (a scanline fill with its own stack: a whole pad never recurses).
// Leaves the fill style solid and the fill colour the pen colour; the caller
// sets the style back as its rule says. A seed off the pad fills nothing.
QRect FloodFill(QImage& image, PenState& pen, QPointF seed);

} // namespace dv::client
