/*
 * Turns Qt mouse, enable and paint events for the drawing pad into calls on the DrawingPad model.
 * Widget positions are moved in by the two-pixel frame and floored to whole pad pixels before they
 * reach the model. Areas the model reports are moved back out again for repainting. Painting
 * copies only the requested part of the model's on-screen image, then draws the previews the model
 * hands back, in pad coordinates and clipped to the inside of the frame.
 */
#include "client/ui/PadWidget.h"

#include "client/core/DrawingPad.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace dv::client {

namespace {
// Only the left, right and middle buttons map to a pad button. Any other button gives NoButton,
// and press and release then drop the event.
PointerButton Button(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return LeftButton;
    case Qt::RightButton:
        return RightButton;
    case Qt::MiddleButton:
        return MiddleButton;
    default:
        return NoButton;
    }
}

PointerButtons Held(Qt::MouseButtons buttons)
{
    PointerButtons held = NoButton;
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (buttons & b)
            held |= Button(b);
    // Any other button held with them spoils "exactly the left button".
    if (buttons & ~(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton))
        held |= 0x80;
    // If nothing is held the result is NoButton, and it is passed on as it is.
    return held;
}

// Round caps and joins are used for previews that ask for a round pen.
QPen PreviewPen(const QColor& colour, int width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
} // namespace

PadWidget::PadWidget(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kFrame);
    setFixedSize(kOuterWidth, kOuterHeight);
    setMouseTracking(true);  // OldX, OldY and the eraser outline follow the pointer
    setCursor(Qt::CrossCursor);
    // The frame and the image cover every pixel: nothing needs painting below.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PadWidget::attach(DrawingPad& pad)
{
    m_pad = &pad;
    update();
}

void PadWidget::padChanged(const QRect& area)
{
    // An empty area repaints nothing. Otherwise it is shifted by the frame, so pad pixel (0, 0)
    // becomes widget pixel (2, 2).
    if (!area.isEmpty())
        update(area.translated(kFrame, kFrame));
}

QPointF PadWidget::padPoint(const QMouseEvent* event) const
{
    // Whole pixels, as the drawing commands carry them.
    const QPointF at = event->position() - QPointF(kFrame, kFrame);
    // The values are floored, not rounded. Widget (5.7, 3.2) becomes (3.7, 1.2) and then (3, 1). A
    // pointer over the frame gives a negative pad coordinate, such as -1 at widget x 1.
    return {std::floor(at.x()), std::floor(at.y())};
}

void PadWidget::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = padPoint(event);
    // A press of any other button never reaches the model.
    if (m_pad && Button(event->button()) != NoButton)
        m_pad->PointerPress(Button(event->button()), at.x(), at.y());
}

void PadWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = padPoint(event);
    // Moves are passed even when no button is held, because mouse tracking is on.
    if (m_pad)
        m_pad->PointerMove(Held(event->buttons()), at.x(), at.y());
}

void PadWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = padPoint(event);
    if (m_pad && Button(event->button()) != NoButton)
        m_pad->PointerRelease(Button(event->button()), at.x(), at.y());
}

void PadWidget::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // Only the change to disabled cancels the drag; enabling the widget again does nothing.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_pad)
        m_pad->CancelDrag();
}

void PadWidget::paintEvent(QPaintEvent* event)
{
    // Only the part asked for: a stroke's step repaints a few hundred pixels
    // inside the frame, and drawing the frame costs more than the step.
    if (!contentsRect().contains(event->rect()))
        QFrame::paintEvent(event);
    if (!m_pad)
        return;
    QPainter painter(this);
    // Intersecting with contentsRect keeps the frame's pixels out. The source rectangle is the
    // same area shifted into image coordinates, so widget (2, 2) reads image pixel (0, 0).
    const QRect area = event->rect() & contentsRect();
    painter.drawImage(area.topLeft(), m_pad->imageOnScreen(), area.translated(-kFrame, -kFrame));
    // The clip is set in widget coordinates before the translation. Previews given in pad pixels
    // then cannot spill over the frame.
    painter.setClipRect(contentsRect());
    painter.translate(kFrame, kFrame);

    m_pad->PaintPreviews([&painter](const Preview& preview) {
        painter.setPen(preview.roundPen ? PreviewPen(preview.outline, preview.width)
                                        : QPen(preview.outline, preview.width));
        // The fill is optional; without a back colour, rectangles and ellipses are drawn as
        // outlines only.
        painter.setBrush(preview.back ? QBrush(*preview.back) : QBrush(Qt::NoBrush));
        switch (preview.shape) {
        case Preview::Shape::Line:
            // When a line's two ends are the same point, a single point is drawn instead of a
            // line.
            if (preview.line.p1() == preview.line.p2())
                painter.drawPoint(preview.line.p1());
            else
                painter.drawLine(preview.line);
            break;
        case Preview::Shape::Rectangle:
            painter.drawRect(preview.box);
            break;
        case Preview::Shape::Ellipse:
            painter.drawEllipse(preview.box);
            break;
        }
    });
}

} // namespace dv::client
