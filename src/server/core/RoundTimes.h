#pragma once
// How long a round runs and when its hints come. The server's settings give
// the times of every game; a game set up by a client that can choose them
// runs on the setup's round length and number of hints instead, held to the
// same ranges.
//
// The hints are the last steps of the round, one hint interval apart and
// one interval before its end; a round too short for that spreads them
// evenly over it. The defaults give today's round: hints at 50, 60 and 70 s,
// the end at 80 s.

namespace dv {

struct RoundTimes {
    static constexpr int kMinRoundSeconds = 30;
    static constexpr int kMaxRoundSeconds = 240;
    static constexpr int kMaxHints = 3;
    static constexpr int kMinHintIntervalSeconds = 1;
    static constexpr int kMaxHintIntervalSeconds = 60;

    int roundMs = 80000;        // the word to the end of the round
    int hints = kMaxHints;      // hint letters given, 0 to kMaxHints
    int hintIntervalMs = 10000; // between hints, and from the last one to the end

    // Any numbers, held to the ranges above.
    static RoundTimes Clamped(int roundSeconds, int hints, int hintIntervalSeconds);

    // The gap between hints as this round has it: the interval, or less when
    // the round is too short for it.
    int hintSpacingMs() const;
    // The word to the first hint; with no hints, to the end of the round.
    int firstStepMs() const;

    bool operator==(const RoundTimes&) const = default;
};

} // namespace dv
