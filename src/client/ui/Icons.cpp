/*
 * Paints every icon at call time onto a 16 by 16 transparent pixmap. KeyedIcon picks the painter
 * by key: a brush key gives a filled dot sized by its width, a key that starts with an underscore
 * goes to the server browser drawings, and any other key goes to the tool bar drawings. A key that
 * no branch knows gives a blank, fully transparent icon.
 */
#include "client/ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace dv::client {

namespace {
// Icons are square; every coordinate below assumes this 16 pixel square, whose centre is (8, 8).
constexpr int kSize = 16;

// Each branch draws over the one-pixel black pen set first and changes the pen or brush only for
// itself. An unknown key draws nothing.
void DrawTool(QPainter& p, const QString& key)
{
    const QPen ink(Qt::black, 1);
    p.setPen(ink);
    if (key == QLatin1String("CLEAR")) {
        p.setBrush(Qt::white);
        p.drawRect(2, 1, 11, 13);
        // The red cross uses a thicker pen and is drawn after the white sheet, so it lies on top
        // of the sheet's outline.
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(5, 5, 11, 11);
        p.drawLine(11, 5, 5, 11);
    } else if (key == QLatin1String("ERASER")) {
        p.setBrush(QColor(255, 160, 180));
        p.drawPolygon(QPolygon({QPoint(2, 10), QPoint(8, 4), QPoint(14, 8), QPoint(8, 14)}));
    } else if (key == QLatin1String("FREEHAND")) {
        p.setPen(QPen(Qt::black, 2));
        QPainterPath path(QPointF(2, 12));
        // One cubic curve runs from the lower left to the upper right. Its control points sit
        // above and below the line, which gives a wavy stroke.
        path.cubicTo(5, 2, 9, 16, 14, 4);
        p.drawPath(path);
    } else if (key == QLatin1String("LINE")) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(2, 13, 13, 2);
    } else if (key == QLatin1String("BOX")) {
        p.drawRect(2, 4, 11, 8);
    } else if (key == QLatin1String("CIRCLE")) {
        p.drawEllipse(2, 3, 11, 10);
    } else if (key == QLatin1String("FLOOD")) {
        p.setBrush(QColor(0, 120, 255));
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(8, 2), QPoint(13, 7), QPoint(8, 12)}));
        // A small circle sits below and to the right of the filled diamond.
        p.drawEllipse(11, 11, 3, 3);
    } else if (key == QLatin1String("SPRAY")) {
        // Nine single points, drawn with the one-pixel pen, are spread over the square.
        for (const QPoint dot : {QPoint(4, 4), QPoint(8, 3), QPoint(11, 6), QPoint(5, 9), QPoint(9, 9),
                                 QPoint(12, 12), QPoint(3, 13), QPoint(7, 12), QPoint(10, 14)})
            p.drawPoint(dot);
    } else if (key == QLatin1String("UNDO")) {
        p.setPen(QPen(Qt::black, 2));
        // Qt measures angles in sixteenths of a degree. The arc starts at 90 degrees (the top)
        // and, because the span is negative, runs 200 degrees clockwise. The two lines that follow
        // meet at (3, 5) to form an arrow head.
        p.drawArc(4, 4, 9, 9, 90 * 16, -200 * 16);
        p.drawLine(3, 5, 7, 3);
        p.drawLine(3, 5, 6, 8);
    } else if (key == QLatin1String("FILLTYPE_HOLLOW")) {
        p.drawRect(3, 3, 10, 10);
    } else if (key == QLatin1String("FILLTYPE_SOLID")) {
        p.setBrush(Qt::black);
        p.drawRect(3, 3, 10, 10);
    }
}

// Returns a brush key's width in pixels. It returns 0 for any other key, and KeyedIcon uses that 0
// as its test for "not a brush".
int BrushWidth(const QString& key)
{
    if (key == QLatin1String("SMALLBRUSH"))
        return 1;
    if (key == QLatin1String("MEDIUMBRUSH"))
        return 2;
    if (key == QLatin1String("LARGEBRUSH"))
        return 4;
    if (key == QLatin1String("HUGEBRUSH"))
        return 8;
    return 0;
}

// Draws the keys that start with an underscore; an unknown one draws nothing.
void DrawBrowser(QPainter& p, const QString& key)
{
    p.setPen(QPen(Qt::black, 1));
    if (key == QLatin1String("_public")) {
        p.setBrush(QColor(120, 190, 255));
        p.drawEllipse(1, 1, 13, 13);
        p.drawLine(1, 8, 14, 8);
        // A narrower ellipse inside the disc, together with the horizontal line, marks it like a
        // globe.
        p.drawEllipse(5, 1, 5, 13);
    } else if (key == QLatin1String("_recent")) {
        p.setBrush(Qt::white);
        p.drawEllipse(1, 1, 13, 13);
        p.drawLine(8, 8, 8, 3);
        p.drawLine(8, 8, 12, 8);
    } else if (key == QLatin1String("_favourites")) {
        p.setBrush(QColor(255, 210, 0));
        p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(10, 6), QPoint(15, 6), QPoint(11, 9), QPoint(13, 14),
                                QPoint(8, 11), QPoint(3, 14), QPoint(5, 9), QPoint(1, 6), QPoint(6, 6)}));
    } else if (key == QLatin1String("_server")) {
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 1, 8, 13);
        p.drawLine(6, 4, 10, 4);
        p.drawLine(6, 7, 10, 7);
        p.setPen(QPen(Qt::green, 2));
        p.drawPoint(8, 11);
    } else if (key == QLatin1String("_exclamation")) {
        p.setBrush(QColor(255, 220, 0));
        p.drawPolygon(QPolygon({QPoint(8, 1), QPoint(15, 14), QPoint(1, 14)}));
        p.drawLine(8, 5, 8, 9);
        p.drawPoint(8, 12);
    } else if (key == QLatin1String("_protected")) {
        p.setBrush(QColor(230, 180, 0));
        p.drawRect(3, 7, 10, 7);
        // The brush is dropped before the arc, so the shackle stays an outline. The span 0 to 180
        // degrees draws only the upper half, above the filled body.
        p.setBrush(Qt::NoBrush);
        p.drawArc(5, 2, 6, 9, 0, 180 * 16);
    }
}
} // namespace

QIcon KeyedIcon(const QString& key)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Brush keys are tested first. The dot is d = width + 1 pixels across and centred on (8, 8):
    // HUGEBRUSH has width 8, so d = 9 and the circle spans 3.5 to 12.5.
    if (const int width = BrushWidth(key)) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double d = width + 1;
        p.drawEllipse(QRectF(8 - d / 2, 8 - d / 2, d, d));
    } else if (key.startsWith(QLatin1Char('_'))) {
        DrawBrowser(p, key);
    } else {
        DrawTool(p, key);
    }
    // Painting is ended before the pixmap is wrapped in the icon.
    p.end();
    return QIcon(pixmap);
}

} // namespace dv::client
