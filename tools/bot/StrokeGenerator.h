#pragma once
// Random strokes as an artist draws them: a stroke opens with "CU" (and now
// and then a new colour or brush), then runs as "FH" segments, each starting
// where the previous one ended, wandering inside the pad.

#include "shared/Constants.h"
#include "shared/Drawing.h"
#include "shared/Timer.h"

namespace dv::bot {

class StrokeGenerator {
public:
    explicit StrokeGenerator(RandomSource& random) : m_random(random) {}

    // The next drawing command to send.
    DrawCommand next();

private:
    int between(int low, int high) { return low + m_random.below(high - low + 1); }
    DrawCommand beginStroke();

    RandomSource& m_random;
    int m_left = 0; // segments still to draw in the current stroke
    int m_x = 0;
    int m_y = 0;
    int m_pendingStyle = 0; // colour and brush commands still to send before the stroke
};

} // namespace dv::bot
