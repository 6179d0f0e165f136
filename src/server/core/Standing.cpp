/*
 * Keeps a player's score within 32 bits by clamping every new score, including the sum that
 * addPoints forms.
 */
#include "server/core/Standing.h"

#include <algorithm>
#include <limits>

namespace dv {

void Standing::setScore(std::int64_t score)
{
    m_score = std::int32_t(std::clamp<std::int64_t>(score, std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max()));
}

} // namespace dv
