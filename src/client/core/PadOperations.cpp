#include "client/core/PadOperations.h"

#include "shared/Timer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace dv::client {

namespace {
// Beyond this the numbers carry no visible difference on a 507-pixel pad; it
// keeps every difference of two coordinates finite.
constexpr double kFarAway = 1e12;
// Shapes wider than this are cut to it before they reach the rasteriser,
// whose cost grows with the outline's length.
constexpr double kLargestShape = 1 << 15;

double Sane(double value)
{
    return std::clamp(value, -kFarAway, kFarAway);
}

QPen Pen(const QColor& colour, int width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The pen outline reaches this far beyond a shape's geometry.
double Margin(const PenState& pen)
{
    return pen.penWidth + 2.0;
}

// Cuts the segment to the pad widened by the margin (Liang-Barsky); false
// when nothing of it is left.
bool ClipSegment(QPointF& a, QPointF& b, double margin)
{
    const double x0 = Sane(a.x()), y0 = Sane(a.y());
    const double dx = Sane(b.x()) - x0, dy = Sane(b.y()) - y0;
    double enter = 0, leave = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + margin, kPadWidth + margin - x0, y0 + margin, kPadHeight + margin - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    if (enter > leave)
        return false;
    a = QPointF(x0 + enter * dx, y0 + enter * dy);
    b = QPointF(x0 + leave * dx, y0 + leave * dy);
    return true;
}

void ShapeTools(QPainter& painter, const PenState& pen)
{
    painter.setPen(Pen(pen.penColour, pen.penWidth));
    if (pen.fillStyle == FillStyle::Solid)
        painter.setBrush(pen.fillColour);
    else
        painter.setBrush(Qt::NoBrush);
}

int PixelIndex(double value)
{
    return static_cast<int>(std::floor(std::clamp(value, -1e6, 1e6)));
}

// What a shape with this geometry may change: the box widened by the reach.
QRect Reach(const QRectF& box, double reach)
{
    return box.normalized().adjusted(-reach, -reach, reach, reach).toAlignedRect() & PadRect();
}
} // namespace

QImage BlankPadImage()
{
    QImage image(kPadWidth, kPadHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QRect PadRect()
{
    return {0, 0, kPadWidth, kPadHeight};
}

QRect DrawSegment(QImage& image, const PenState& pen, QPointF a, QPointF b)
{
    QPainter painter(&image);
    return DrawSegment(painter, pen, a, b);
}

QRect DrawSegment(QPainter& painter, const PenState& pen, QPointF a, QPointF b)
{
    if (!ClipSegment(a, b, Margin(pen)))
        return {};
    // A stroke's segments share one painter and mostly one pen: building a
    // QPen costs an allocation, so only a changed pen is set.
    const QPen& current = painter.pen();
    if (current.color() != pen.penColour || current.width() != pen.penWidth || current.style() != Qt::SolidLine ||
        current.capStyle() != Qt::RoundCap || current.joinStyle() != Qt::RoundJoin)
        painter.setPen(Pen(pen.penColour, pen.penWidth));
    if (a == b)
        painter.drawPoint(a);  // a line of no length would leave nothing
    else
        painter.drawLine(QLineF(a, b));
    return Reach(QRectF(a, b), Margin(pen));
}

QRect DrawEraserDab(QImage& image, PenState& pen, QPointF centre)
{
    const FillStyle remembered = pen.fillStyle;
    pen.fillColour = Qt::white;
    pen.fillStyle = FillStyle::Solid;
    PenState white = pen;
    white.penColour = Qt::white;
    const QPointF radius(kEraserRadius, kEraserRadius);
    const QRect drawn = DrawEllipse(image, white, centre - radius, centre + radius);
    pen.fillStyle = remembered;
    return drawn;
}

QRect DrawSprayBurst(QImage& image, const PenState& pen, QPointF centre, RandomSource& random)
{
    const int size = pen.penWidth >= 2 ? pen.penWidth - 1 : 1;
    const int x = PixelIndex(centre.x()), y = PixelIndex(centre.y());
    const QRgb colour = pen.penColour.rgb();
    for (int i = 0; i < kSprayPoints; ++i) {
        const int dx = random.below(20) - 10;
        const int dy = random.below(20) - 10;
        const int left = x + dx - (size - 1) / 2, top = y + dy - (size - 1) / 2;
        for (int py = std::max(top, 0); py < std::min(top + size, kPadHeight); ++py) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(py));
            for (int px = std::max(left, 0); px < std::min(left + size, kPadWidth); ++px)
                row[px] = colour;
        }
    }
    // Offsets -10..+9, each point `size` pixels from its top-left corner.
    const int first = -10 - (size - 1) / 2;
    return QRect(x + first, y + first, 19 + size, 19 + size) & PadRect();
}

QRect DrawRectangle(QImage& image, const PenState& pen, double left, double top, double right, double bottom)
{
    // An edge further out than the pen reaches stays invisible when pulled in
    // to just beyond that reach.
    const double m = Margin(pen);
    const auto inX = [m](double v) { return std::clamp(v, -m, kPadWidth + m); };
    const auto inY = [m](double v) { return std::clamp(v, -m, kPadHeight + m); };
    const double x1 = inX(std::min(left, right)), x2 = inX(std::max(left, right));
    const double y1 = inY(std::min(top, bottom)), y2 = inY(std::max(top, bottom));
    const QRectF box(x1, y1, x2 - x1, y2 - y1);
    QPainter painter(&image);
    ShapeTools(painter, pen);
    painter.drawRect(box);
    return Reach(box, m);
}

QRect DrawEllipse(QImage& image, const PenState& pen, QPointF corner1, QPointF corner2)
{
    if (corner1.x() == corner2.x())
        return {};
    const auto cut = [](double v) { return std::clamp(v, -kLargestShape, kLargestShape); };
    const double x1 = cut(std::min(corner1.x(), corner2.x())), x2 = cut(std::max(corner1.x(), corner2.x()));
    const double y1 = cut(std::min(corner1.y(), corner2.y())), y2 = cut(std::max(corner1.y(), corner2.y()));
    const QRectF box(x1, y1, x2 - x1, y2 - y1);
    const double m = Margin(pen);
    if (!box.adjusted(-m, -m, m, m).intersects(QRectF(0, 0, kPadWidth, kPadHeight)))
        return {};
    QPainter painter(&image);
    ShapeTools(painter, pen);
    painter.drawEllipse(box);
    return Reach(box, m);
}

QRect FloodFill(QImage& image, PenState& pen, QPointF seed)
{
    pen.fillStyle = FillStyle::Solid;
    pen.fillColour = pen.penColour;
    if (!(seed.x() >= 0 && seed.x() < kPadWidth && seed.y() >= 0 && seed.y() < kPadHeight))
        return {};
    const int width = image.width(), height = image.height();
    const int sx = int(seed.x()), sy = int(seed.y());
    if (sx >= width || sy >= height)
        return {};
    const auto row = [&image](int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); };
    const QRgb target = row(sy)[sx];
    const QRgb fill = pen.fillColour.rgb();
    if (target == fill)
        return {};
    int filledLeft = sx, filledRight = sx, filledTop = sy, filledBottom = sy;

    struct Seed {
        int x, y;
    };
    std::vector<Seed> stack{{sx, sy}};
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        QRgb* line = row(s.y);
        if (line[s.x] != target)
            continue;
        int left = s.x, right = s.x;
        while (left > 0 && line[left - 1] == target)
            --left;
        while (right + 1 < width && line[right + 1] == target)
            ++right;
        std::fill(line + left, line + right + 1, fill);
        filledLeft = std::min(filledLeft, left);
        filledRight = std::max(filledRight, right);
        filledTop = std::min(filledTop, s.y);
        filledBottom = std::max(filledBottom, s.y);
        // One seed for each run of the target colour next to the span.
        for (const int ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= height)
                continue;
            const QRgb* next = row(ny);
            bool inRun = false;
            for (int x = left; x <= right; ++x) {
                const bool match = next[x] == target;
                if (match && !inRun)
                    stack.push_back({x, ny});
                inRun = match;
            }
        }
    }
    return QRect(QPoint(filledLeft, filledTop), QPoint(filledRight, filledBottom));
}

} // namespace dv::client
