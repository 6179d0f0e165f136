#include "client/core/DrawingPad.h"

#include "client/core/Palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dv::client {

namespace {
constexpr int kClearMessageMs = 2000;
}

const char* ToolKeyName(ToolKey key)
{
    static constexpr const char* kNames[kToolButtonCount] = {"CLEAR", "ERASER", "FREEHAND", "LINE",  "BOX",
                                                             "CIRCLE", "FLOOD", "SPRAY",    "UNDO", "FILLTYPE"};
    return kNames[static_cast<int>(key)];
}

DrawingPad::DrawingPad(TimerFactory& timers, RandomSource& random, Send send)
    : m_random(random), m_send(std::move(send)), m_clearTimer(timers.createTimer(kClearMessageMs))
{
    m_clearTimer->onTimeout = [this] {
        m_controls.clearMessageVisible = false;
        m_clearTimer->stop();
        m_clearTimer->setInterval(kClearMessageMs);
        Changed();
    };
}

QPainter& DrawingPad::Segments()
{
    if (!m_segmentPainter.isActive())
        m_segmentPainter.begin(&m_image);
    return m_segmentPainter;
}

QImage& DrawingPad::Canvas() const
{
    if (m_segmentPainter.isActive())
        m_segmentPainter.end();
    return m_image;
}

void DrawingPad::Changed(const QRect& drawn)
{
    const QRect previews = PreviewArea();
    const QRect area = drawn | m_toldPreviewArea | previews;
    m_toldPreviewArea = previews;
    if (changed)
        changed(area);
}

QRect DrawingPad::PreviewArea() const
{
    // The widget paints previews with round caps and joins: half the pen
    // beyond the geometry, and a pixel of rounding.
    const auto reach = [](const QRectF& box, int width) {
        const double r = width / 2.0 + 2;
        return box.normalized().adjusted(-r, -r, r, r).toAlignedRect();
    };
    QRect area;
    if (m_line.visible)
        area |= reach(QRectF(m_line.start, m_line.end), m_line.width);
    for (const ShapePreview* shape : {&m_box, &m_circle})
        if (shape->visible)
            area |= reach(QRectF(shape->left, shape->top, shape->width, shape->height), shape->outlineWidth);
    if (m_eraser.visible)
        area |= reach(QRectF(m_eraser.left, m_eraser.top, EraserPreview::kSize, EraserPreview::kSize), 1);
    return area & PadRect();
}

void DrawingPad::Emit(DrawCode code, std::initializer_list<double> values)
{
    DrawCommand command;
    command.code = code;
    std::copy(values.begin(), values.end(), command.values.begin());
    m_send(command);
}

void DrawingPad::SnapshotAndSend()
{
    CreateUndoBuffer();
    Emit(DrawCode::CU);
}

// ---- pointer events ---------------------------------------------------------------

void DrawingPad::PointerPress(PointerButton button, double x, double y)
{
    if (button != LeftButton && button != MiddleButton)
        return;
    switch (m_controls.tool) {
    case ToolKey::Freehand:
    case ToolKey::Spray:
    case ToolKey::Eraser:
        SnapshotAndSend();
        PointerMove(LeftButton, x, y);
        return;
    case ToolKey::Line:
        m_line.start = m_line.end = QPointF(x, y);
        m_line.visible = true;
        break;
    case ToolKey::Box:
    case ToolKey::Circle: {
        m_dragStartX = x;
        m_dragStartY = y;
        ShapePreview& preview = m_controls.tool == ToolKey::Box ? m_box : m_circle;
        preview.left = x;
        preview.top = y;
        preview.width = preview.height = 0;
        preview.visible = true;
        break;
    }
    default:
        return;
    }
    Changed();
}

void DrawingPad::PointerMove(PointerButtons held, double x, double y)
{
    const ToolKey tool = m_controls.tool;
    bool shown = false;
    QRect drawn;
    if (tool == ToolKey::Eraser) {
        m_eraser.left = x - EraserPreview::kSize / 2.0;
        m_eraser.top = y - EraserPreview::kSize / 2.0;
        shown = m_eraser.visible;
    }
    if (held == LeftButton) {
        switch (tool) {
        case ToolKey::Freehand:
            drawn = DrawSegment(Segments(), m_pen, {m_oldX, m_oldY}, {x, y});
            Emit(DrawCode::FH, {m_oldX, m_oldY, x, y});
            shown = true;
            break;
        case ToolKey::Eraser:
            drawn = DrawEraserDab(Canvas(), m_pen, {x, y});
            Emit(DrawCode::ER, {x, y});
            shown = true;
            break;
        case ToolKey::Spray:
            drawn = DrawSprayBurst(Canvas(), m_pen, {x, y}, m_random);
            Emit(DrawCode::SP, {x, y});
            shown = true;
            break;
        case ToolKey::Line:
            m_line.end = QPointF(x, y);
            shown = true;
            break;
        case ToolKey::Box:
        case ToolKey::Circle: {
            ShapePreview& preview = tool == ToolKey::Box ? m_box : m_circle;
            preview.left = std::min(x, m_dragStartX);
            preview.top = std::min(y, m_dragStartY);
            preview.width = std::abs(x - m_dragStartX);
            preview.height = std::abs(y - m_dragStartY);
            shown = true;
            break;
        }
        default:
            break;
        }
    }
    m_oldX = x;
    m_oldY = y;
    if (shown)
        Changed(drawn);
}

void DrawingPad::PointerRelease(PointerButton button, double x, double y)
{
    if (button != LeftButton && button != MiddleButton)
        return;
    QRect drawn;
    switch (m_controls.tool) {
    case ToolKey::Line: {
        if (!m_line.visible)
            return;  // no drag of ours is in progress
        SnapshotAndSend();
        drawn = DrawSegment(Segments(), m_pen, m_line.start, m_line.end);
        m_line.visible = false;
        Emit(DrawCode::LI, {m_line.start.x(), m_line.start.y(), m_line.end.x(), m_line.end.y()});
        break;
    }
    case ToolKey::Circle:
        if (!m_circle.visible)
            return;
        SnapshotAndSend();
        drawn = DrawEllipse(Canvas(), m_pen, {m_dragStartX, m_dragStartY}, {x, y});
        m_circle.visible = false;
        Emit(DrawCode::CI, {m_dragStartX, m_dragStartY, x, y});
        break;
    case ToolKey::Box: {
        if (!m_box.visible)
            return;
        SnapshotAndSend();
        const double left = m_box.left, top = m_box.top;
        const double right = left + m_box.width - 1, bottom = top + m_box.height - 1;
        drawn = DrawRectangle(Canvas(), m_pen, left, top, right, bottom);
        m_box.visible = false;
        Emit(DrawCode::BO, {left, top, right, bottom});
        break;
    }
    case ToolKey::Flood:
        SnapshotAndSend();
        drawn = FloodKeepingStyle({x, y});
        Emit(DrawCode::FL, {x, y});
        break;
    default:
        return;
    }
    Changed(drawn);
}

// ---- bars and palette ---------------------------------------------------------------

void DrawingPad::ToolClick(ToolKey key)
{
    if (key == ToolKey::Clear) {
        ClearClicked();
        return;
    }
    if (key == ToolKey::Undo) {
        Undo();
        return;
    }
    // The fill colour stays as it is (white after an eraser dab): a tool
    // click sends nothing, and the receivers keep theirs until a colour is
    // chosen.
    m_eraser.visible = key == ToolKey::Eraser;
    if (key == ToolKey::FillType) {
        m_controls.fillTypePressed = !m_controls.fillTypePressed;
        SetFillStyle(m_controls.fillTypePressed ? FillStyle::Solid : FillStyle::Hollow);
        Changed();
        Emit(DrawCode::FT, {m_controls.fillTypePressed ? 0.0 : 1.0});
        return;
    }
    m_controls.tool = key;
    m_controls.pressedTool = key;
    Changed();
}

QRect DrawingPad::FloodKeepingStyle(QPointF seed)
{
    // The fill leaves the style solid. Every pad sets back the style it had
    // before, the one rule a receiver can follow: the toggle's state never
    // travels with "FL".
    const FillStyle remembered = m_pen.fillStyle;
    const QRect filled = FloodFill(Canvas(), m_pen, seed);
    m_pen.fillStyle = remembered;
    return filled;
}

void DrawingPad::SetFillStyle(FillStyle style)
{
    m_pen.fillStyle = style;
    m_controls.fillTypePicture = style == FillStyle::Solid ? kPictureSolid : kPictureHollow;
    m_box.opaque = m_circle.opaque = style == FillStyle::Solid;
}

void DrawingPad::SetPreviewWidths(int width)
{
    m_line.width = m_box.outlineWidth = m_circle.outlineWidth = width;
}

void DrawingPad::BrushClick(int position)
{
    if (position < 1 || position > kBrushCount)
        return;
    const int width = kBrushWidths[position - 1];
    m_pen.penWidth = width;
    SetPreviewWidths(width);
    m_controls.pressedBrush = position;
    Changed();
    Emit(DrawCode::DW, {double(position), double(width)});
}

void DrawingPad::SelectPalette(int index, bool moveLinePreview)
{
    m_controls.selectedPalette = index;
    const QColor colour = PaletteColours[std::size_t(index)];
    m_controls.currentColour = colour;
    m_pen.penColour = m_pen.fillColour = colour;
    if (moveLinePreview)
        m_line.colour = colour;
    m_box.back = m_box.outline = m_circle.back = m_circle.outline = colour;
    Changed();
}

void DrawingPad::PalettePress(int index)
{
    if (index < 0 || index >= kPaletteSize)
        return;
    SelectPalette(index, true);
    Emit(DrawCode::PA, {double(index)});
}

bool DrawingPad::CustomColourChosen(const QColor& colour)
{
    m_controls.currentColour = colour;
    m_pen.penColour = m_pen.fillColour = colour;
    m_line.colour = colour;
    m_box.back = m_circle.back = colour;
    const bool firstTime = !m_controls.customColourNoticeShown;
    m_controls.customColourNoticeShown = true;
    Changed();
    if (!firstTime)
        Emit(DrawCode::CC, {double(m_controls.indicatorTextColour)});
    return firstTime;
}

void DrawingPad::CancelDrag()
{
    if (!m_line.visible && !m_box.visible && !m_circle.visible)
        return;
    m_line.visible = m_box.visible = m_circle.visible = false;
    Changed();
}

void DrawingPad::ResetDrawingTools()
{
    CancelDrag();
    PalettePress(0);
    m_controls.tool = ToolKey::Freehand;
    m_eraser.visible = false;
    // All ten buttons released (the fill style and its picture stay), then
    // freehand pressed.
    m_controls.fillTypePressed = false;
    m_controls.pressedTool = ToolKey::Freehand;
    m_controls.pressedBrush = kMediumBrush;
    m_pen.penWidth = kBrushWidths[kMediumBrush - 1];
    SetPreviewWidths(m_pen.penWidth);
    Changed();
}

// ---- undo, clear, pictures -------------------------------------------------------------

void DrawingPad::CreateUndoBuffer()
{
    m_undo = Canvas();  // shared until the next stroke writes to the pad
}

void DrawingPad::Undo()
{
    Canvas() = m_undo;
    Changed(PadRect());
    Emit(DrawCode::UN);
}

void DrawingPad::ClearClicked()
{
    if (!m_controls.clearMessageVisible) {
        DisplayClearMessage();
        return;
    }
    DisplayClearMessage();
    CreateUndoBuffer();
    Emit(DrawCode::CL);
    Clear();
}

void DrawingPad::DisplayClearMessage()
{
    m_controls.clearMessageVisible = !m_controls.clearMessageVisible;
    // A first click while an earlier tick is pending shares that tick.
    if (m_controls.clearMessageVisible && !m_clearTimer->isActive())
        m_clearTimer->start();
    Changed();
}

void DrawingPad::Clear()
{
    CancelDrag();
    Canvas().fill(Qt::white);
    Changed(PadRect());
}

void DrawingPad::ShowPicture(const QImage& picture)
{
    Canvas().fill(Qt::white);
    QPainter painter(&m_image);
    painter.drawImage(0, 0, picture);
    painter.end();
    Changed(PadRect());
}

} // namespace dv::client
