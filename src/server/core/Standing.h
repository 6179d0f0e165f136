#pragma once
// A player's place in the game: its score, whether it has drawn in the
// current rotation, whether it found the current word. It goes with its slot
// as a whole, and a dropped player's is kept whole for its rejoin.

#include <cstdint>

namespace dv {

class Standing {
public:
    std::int32_t score() const { return m_score; }
    // Every change of a score comes here: it stays within 32 bits, however
    // many points or penalties pile up.
    void setScore(std::int64_t score);
    void addPoints(std::int64_t points) { setScore(std::int64_t(m_score) + points); }

    bool hasDrawn = false;  // has been artist in the current rotation
    bool foundWord = false; // found the current word this round

private:
    std::int32_t m_score = 0;
};

} // namespace dv
