// The replay of relayed drawing commands: one table from code to the pad
// operation that repeats it, made from the list of drawing codes. The replay
// draws with this pad's own pen state, whether or not the local pad is
// enabled and whoever sent the command, and reports nothing. A command short of the fields its code needs never gets
// here (the decoder drops it); every number has been read by the drawing
// number rule, so only ranges are checked here.

#include "client/core/DrawingPad.h"

#include <algorithm>
#include <array>

namespace dv::client {

void DrawingPad::Replay(const DrawCommand& command)
{
    using Step = void (DrawingPad::*)(const DrawCommand&);
    // Made from the list of drawing codes, so every code has its step, in
    // DrawCode order.
#define DV_REPLAY_STEP(name, step, ...) &DrawingPad::Replay##step,
    static constexpr std::array<Step, kDrawCodeCount> kSteps = {DV_DRAW_CODES(DV_REPLAY_STEP)};
#undef DV_REPLAY_STEP
    static_assert(std::ranges::none_of(kSteps, [](Step step) { return step == nullptr; }),
                  "every drawing code has a replay step");
    (this->*kSteps[static_cast<std::size_t>(command.code)])(command);
}

namespace {
QPointF Point(const DrawCommand& command, int first)
{
    return {command.values[std::size_t(first)], command.values[std::size_t(first) + 1]};
}
} // namespace

void DrawingPad::ReplayClear(const DrawCommand&)
{
    CreateUndoBuffer();
    Clear();
}

void DrawingPad::ReplaySnapshot(const DrawCommand&)
{
    CreateUndoBuffer();
}

void DrawingPad::ReplayUndo(const DrawCommand&)
{
    Canvas() = m_undo;
    Changed(PadRect());
}

void DrawingPad::ReplaySegment(const DrawCommand& command)
{
    Changed(DrawSegment(Segments(), m_pen, Point(command, 0), Point(command, 2)));
}

void DrawingPad::ReplayEllipse(const DrawCommand& command)
{
    Changed(DrawEllipse(Canvas(), m_pen, Point(command, 0), Point(command, 2)));
}

void DrawingPad::ReplayRectangle(const DrawCommand& command)
{
    const auto& v = command.values;
    Changed(DrawRectangle(Canvas(), m_pen, v[0], v[1], v[2], v[3]));
}

void DrawingPad::ReplayEraser(const DrawCommand& command)
{
    Changed(DrawEraserDab(Canvas(), m_pen, Point(command, 0)));
}

void DrawingPad::ReplaySpray(const DrawCommand& command)
{
    Changed(DrawSprayBurst(Canvas(), m_pen, Point(command, 0), m_random));
}

void DrawingPad::ReplayFlood(const DrawCommand& command)
{
    Changed(FloodKeepingStyle(Point(command, 0)));
}

void DrawingPad::ReplayFillType(const DrawCommand& command)
{
    // The toggle's pressed state stays as the local user left it.
    SetFillStyle(command.values[0] == 1 ? FillStyle::Hollow : FillStyle::Solid);
    Changed();
}

void DrawingPad::ReplayWidth(const DrawCommand& command)
{
    // Only 1, 2, 4 and 8 are ever sent; any other width is pulled into the
    // brushes' range, so a huge one cannot stall the pad.
    m_controls.pressedBrush = 0;
    m_pen.penWidth = std::clamp(command.intValue(1), kMinPenWidth, kMaxPenWidth);
    Changed();
}

void DrawingPad::ReplayPalette(const DrawCommand& command)
{
    const double index = command.values[0];
    if (!(index >= 0 && index < kPaletteSize))
        return;  // no such cell
    SelectPalette(int(index), false);
}

void DrawingPad::ReplayIndicatorColour(const DrawCommand& command)
{
    m_controls.indicatorTextColour = command.intValue(0);
    Changed();
}

} // namespace dv::client
