/*
 * Produces one drawing command per call, stroke by stroke. Each stroke starts with "CU" from
 * beginStroke, sometimes followed by a palette and a brush command counted down in m_pendingStyle,
 * and then m_left "FH" segments. The segments are a random walk of up to 8 pixels per axis,
 * clamped to the pad.
 */
#include "bot/StrokeGenerator.h"

#include <algorithm>
#include <array>

namespace dv::bot {

namespace {
constexpr std::array<int, 4> kBrushWidths = {1, 2, 4, 8};
constexpr int kMaxStep = 8;
} // namespace

DrawCommand StrokeGenerator::next()
{
    if (m_pendingStyle > 0) {
        DrawCommand style;
        // A count of 2 gives the palette command, then 1 gives the brush command.
        if (m_pendingStyle-- == 2) {
            style.code = DrawCode::PA;
            style.values[0] = m_random.below(kPaletteSize);
        } else {
            const int button = m_random.below(int(kBrushWidths.size()));
            style.code = DrawCode::DW;
            // The brush is sent both as its 1-based button and as that button's width.
            style.values[0] = button + 1;
            style.values[1] = kBrushWidths[std::size_t(button)];
        }
        return style;
    }
    if (m_left == 0)
        return beginStroke();
    --m_left;
    DrawCommand segment;
    segment.code = DrawCode::FH;
    // The clamp keeps the walk on the pad; for example, x 3 with a step of -8 gives -5, which
    // becomes 0.
    const int x = std::clamp(m_x + between(-kMaxStep, kMaxStep), 0, kPadWidth - 1);
    const int y = std::clamp(m_y + between(-kMaxStep, kMaxStep), 0, kPadHeight - 1);
    segment.values = {double(m_x), double(m_y), double(x), double(y)};
    m_x = x;
    m_y = y;
    return segment;
}

DrawCommand StrokeGenerator::beginStroke()
{
    // Each stroke runs 5 to 40 segments, each segment costing one call to next().
    m_left = between(5, 40);
    m_x = m_random.below(kPadWidth);
    m_y = m_random.below(kPadHeight);
    // One stroke in four changes colour and brush first (after its "CU").
    if (m_random.below(4) == 0)
        m_pendingStyle = 2;
    DrawCommand snapshot;
    snapshot.code = DrawCode::CU;
    return snapshot;
}

} // namespace dv::bot
