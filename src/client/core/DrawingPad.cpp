/*
 * Runs the drawing pad for the local player. Pointer events go to the current tool, bar and
 * palette clicks change the pen and the controls and send a matching command, and undo, clear and
 * pictures rewrite the image. A stroke's segments keep one painter open on the image through
 * Segments, and every other use of the image goes through Canvas, which ends that painter first.
 * Changed tells the view what was drawn, together with where the previews were last time and where
 * they are now.
 */
#include "client/core/DrawingPad.h"

#include "client/core/Palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dv::client {

namespace {
// How long the clear confirmation stays up before the timer hides it.
constexpr int kClearMessageMs = 2000;
}

DrawingPad::DrawingPad(TimerFactory& timers, RandomSource& random, Send send)
    : m_random(random), m_send(std::move(send)), m_clearTimer(timers.createTimer(kClearMessageMs))
{
    // The tools are filled in ToolKey order because CurrentTool indexes them by key; an entry may
    // be empty, and every use checks for that.
    for (int k = 0; k < kToolButtonCount; ++k)
        m_tools[std::size_t(k)] = MakePadTool(ToolKey(k));
    // The timer hides the message and stops itself, so it fires once. Its interval goes back to
    // the full 2000 ms for the next confirmation.
    m_clearTimer->onTimeout = [this] {
        m_controls.clearMessageVisible = false;
        m_clearTimer->stop();
        m_clearTimer->setInterval(kClearMessageMs);
        Changed();
    };
}

QPainter& DrawingPad::Segments()
{
    // The painter starts on the first segment and stays open until Canvas ends it.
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
    // If a preview moved from A to B and nothing was drawn, the area is A|B, so its old place is
    // repainted too.
    const QRect area = drawn | m_toldPreviewArea | previews;
    m_toldPreviewArea = previews;
    if (m_view)
        m_view->padChanged(area);
}

QRect DrawingPad::PreviewArea() const
{
    QRect area;
    PaintPreviews([&area](const Preview& preview) { area |= preview.area(); });
    // Limited to the pad, so the view is never told about area outside it.
    return area & PadRect();
}

LinePreview DrawingPad::LineTool() const
{
    const Preview shown = m_tools[std::size_t(ToolKey::Line)]->preview(m_previewStyle);
    return {shown.visible, shown.line.p1(), shown.line.p2(), m_previewStyle.line, m_previewStyle.width};
}

ShapePreview DrawingPad::ShapeOf(ToolKey key) const
{
    const Preview shown = m_tools[std::size_t(key)]->preview(m_previewStyle);
    const QRectF& box = shown.box;
    const PreviewStyle& style = m_previewStyle;
    return {shown.visible, box.left(), box.top(), box.width(), box.height(),
            style.outline, style.back, style.opaque, style.width};
}

EraserPreview DrawingPad::EraserTool() const
{
    const Preview shown = m_tools[std::size_t(ToolKey::Eraser)]->preview(m_previewStyle);
    return {shown.visible, shown.box.left(), shown.box.top()};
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
    // The snapshot comes before "CU" goes out, so the local undo buffer matches what the receivers
    // snapshot when they replay it.
    CreateUndoBuffer();
    Emit(DrawCode::CU);
}

// ---- pointer events ---------------------------------------------------------------

void DrawingPad::PointerPress(PointerButton button, double x, double y)
{
    PadTool* tool = CurrentTool();
    // The right button, or having no tool, makes a press do nothing.
    if ((button != LeftButton && button != MiddleButton) || !tool)
        return;
    const QPointF at(x, y);
    const ToolStep step = tool->press(*this, {m_oldX, m_oldY}, at);
    // The last place moves only when the tool's step reports a move.
    if (step.moved) {
        m_oldX = x;
        m_oldY = y;
    }
    if (step.shown)
        Changed(step.drawn);
}

void DrawingPad::PointerMove(PointerButtons held, double x, double y)
{
    ToolStep step;
    if (PadTool* tool = CurrentTool())
        step = tool->move(*this, {m_oldX, m_oldY}, {x, y}, held == LeftButton);
    m_oldX = x;
    m_oldY = y;
    if (step.shown)
        Changed(step.drawn);
}

void DrawingPad::PointerRelease(PointerButton button, double x, double y)
{
    PadTool* tool = CurrentTool();
    if ((button != LeftButton && button != MiddleButton) || !tool)
        return;
    if (const ToolStep step = tool->release(*this, {x, y}); step.shown)
        Changed(step.drawn);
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
    ChooseTool(key);
    // The fill type button toggles and keeps the current tool. Pressed means Solid and sends 0;
    // released means Hollow and sends 1, which ReplayFillType reads back as Hollow.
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

void DrawingPad::ChooseTool(ToolKey key)
{
    for (int k = 0; k < kToolButtonCount; ++k)
        if (PadTool* tool = m_tools[std::size_t(k)].get())
            tool->chosen(ToolKey(k) == key);
}

QRect DrawingPad::FloodKeepingStyle(QPointF seed)
{
    // The fill leaves the style solid. Every pad sets back the style it had
    // before, the one rule a receiver can follow: the toggle's state never
    // travels with "FL".
    const FillStyle remembered = m_pen.fillStyle;
    // The fill may change the style, so the remembered style is put back afterwards.
    const QRect filled = FloodFill(Canvas(), m_pen, seed);
    m_pen.fillStyle = remembered;
    return filled;
}

void DrawingPad::SetFillStyle(FillStyle style)
{
    m_pen.fillStyle = style;
    // The button shows picture 11 for solid and 10 for hollow.
    m_controls.fillTypePicture = style == FillStyle::Solid ? kPictureSolid : kPictureHollow;
    m_previewStyle.opaque = style == FillStyle::Solid;
}

void DrawingPad::SetPreviewWidths(int width)
{
    m_previewStyle.width = width;
}

void DrawingPad::BrushClick(int position)
{
    if (position < 1 || position > kBrushCount)
        return;
    // Position 3 gives width 4 and sends "DW" {3, 4}; ReplayWidth takes the width from the second
    // value.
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
    // The index is not checked here; PalettePress and ReplayPalette check the range before
    // calling.
    const QColor colour = PaletteColours[std::size_t(index)];
    m_controls.currentColour = colour;
    m_pen.penColour = m_pen.fillColour = colour;
    // Replay passes false, so a relayed palette choice leaves the local line preview's colour
    // alone.
    if (moveLinePreview)
        m_previewStyle.line = colour;
    m_previewStyle.back = m_previewStyle.outline = colour;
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
    m_previewStyle.line = colour;
    m_previewStyle.back = colour;
    const bool firstTime = !m_controls.customColourNoticeShown;
    m_controls.customColourNoticeShown = true;
    Changed();
    // Later choices send the indicator's text colour as it stands, not the colour that was chosen.
    if (!firstTime)
        Emit(DrawCode::CC, {double(m_controls.indicatorTextColour)});
    return firstTime;
}

void DrawingPad::CancelDrag()
{
    bool hidden = false;
    // Every tool is asked to cancel, not only the current one.
    for (const auto& tool : m_tools)
        if (tool && tool->cancel())
            hidden = true;
    if (hidden)
        Changed();
}

void DrawingPad::ResetDrawingTools()
{
    CancelDrag();
    // This sends "PA" {0}, so the receivers also go back to palette cell 0.
    PalettePress(0);
    m_controls.tool = ToolKey::Freehand;
    ChooseTool(ToolKey::Freehand);
    // All ten buttons released (the fill style and its picture stay), then
    // freehand pressed.
    m_controls.fillTypePressed = false;
    m_controls.pressedTool = ToolKey::Freehand;
    m_controls.pressedBrush = kMediumBrush;
    // Medium is position 2, giving width 2. No "DW" is sent for it.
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
    // The undo buffer itself stays as it is, so undoing twice in a row restores the same snapshot.
    Canvas() = m_undo;
    Changed(PadRect());
    Emit(DrawCode::UN);
}

void DrawingPad::ClearClicked()
{
    // The first click only shows the confirmation. A second click while it is shown hides it, then
    // snapshots, sends "CL" and clears, in the same order that ReplayClear follows.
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
    // Ending any drag first means no line, box or circle preview outlives the cleared image.
    CancelDrag();
    Canvas().fill(Qt::white);
    Changed(PadRect());
}

void DrawingPad::ShowPicture(const QImage& picture)
{
    // Filling with white first keeps the parts of the pad beyond a smaller picture white; Canvas
    // has already ended the segment painter before this painter begins.
    Canvas().fill(Qt::white);
    QPainter painter(&m_image);
    painter.drawImage(0, 0, picture);
    painter.end();
    Changed(PadRect());
}

} // namespace dv::client
