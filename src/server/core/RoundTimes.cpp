/*
 * Clamps a round setup to the allowed ranges and derives the hint spacing and the first step from
 * it.
 */
#include "server/core/RoundTimes.h"

#include <algorithm>

namespace dv {

RoundTimes RoundTimes::Clamped(int roundSeconds, int hints, int hintIntervalSeconds)
{
    RoundTimes times;
    times.roundMs = std::clamp(roundSeconds, kMinRoundSeconds, kMaxRoundSeconds) * 1000;
    times.hints = std::clamp(hints, 0, kMaxHints);
    times.hintIntervalMs =
        std::clamp(hintIntervalSeconds, kMinHintIntervalSeconds, kMaxHintIntervalSeconds) * 1000;
    return times;
}

int RoundTimes::hintSpacingMs() const
{
    // Defaults: min(10000, 80000 / 4) = 10000. For a 30 s round with 3 hints and a 60 s interval:
    // min(60000, 7500) = 7500.
    return std::min(hintIntervalMs, roundMs / (hints + 1));
}

int RoundTimes::firstStepMs() const
{
    // Defaults: 80000 − 3 × 10000 = 50000, the first hint at 50 s.
    return roundMs - hints * hintSpacingMs();
}

} // namespace dv
