#pragma once
// The podium shown over the pad when a game ends: the three best players with
// their scores, for a few seconds. The places are taken from the player list
// at the winner's announcement, before the server resets the scores.

#include "client/core/PlayerList.h"

#include "shared/Timer.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace dv::client {

struct PodiumPlace {
    int place = 0;  // players with equal scores share a place
    QByteArray name;
    std::int64_t score = 0;

    bool operator==(const PodiumPlace&) const = default;
};

// The three highest scores, best first; equal scores keep the list's order,
// except that the winner the server named comes first among them.
std::vector<PodiumPlace> TopThree(const PlayerList& players, std::int32_t winnerId);

class Podium {
public:
    static constexpr int kShownMs = 6000;  // gone before the next game's first round

    explicit Podium(TimerFactory& timers);

    void Show(std::vector<PodiumPlace> places);
    void Hide();
    bool visible() const { return !m_places.empty(); }
    const std::vector<PodiumPlace>& places() const { return m_places; }

    // Told when the podium appears, changes or goes.
    std::function<void()> changed;

private:
    std::unique_ptr<Timer> m_timer;
    std::vector<PodiumPlace> m_places;
};

} // namespace dv::client
