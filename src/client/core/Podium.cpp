/*
 * Keeps the end-of-game podium: TopThree ranks the player list into at most three places, and
 * Podium holds those places, shows them until its timer fires or Hide is called, and reports each
 * appearance and removal through `changed`.
 */
#include "client/core/Podium.h"

#include <algorithm>
#include <utility>

namespace dv::client {

std::vector<PodiumPlace> TopThree(const PlayerList& players, std::int32_t winnerId)
{
    std::vector<const Player*> ranked;
    for (const Player& player : players)
        ranked.push_back(&player);
    std::stable_sort(ranked.begin(), ranked.end(), [winnerId](const Player* a, const Player* b) {
        if (a->score != b->score)
            return a->score > b->score;
        // Among equal scores only the named winner moves ahead; the stable sort keeps every other
        // tie in list order.
        return a->id == winnerId && b->id != winnerId;
    });
    std::vector<PodiumPlace> places;
    for (std::size_t i = 0; i < ranked.size() && i < 3; ++i) {
        // A tie takes the previous place, so scores 10, 10, 7 give places 1, 1, 3.
        const bool tied = i > 0 && ranked[i]->score == places.back().score;
        places.push_back({tied ? places.back().place : int(i) + 1, ranked[i]->nickname, ranked[i]->score});
    }
    return places;
}

Podium::Podium(TimerFactory& timers) : m_timer(timers.createTimer(kShownMs))
{
    m_timer->onTimeout = [this] { Hide(); };
}

void Podium::Show(std::vector<PodiumPlace> places)
{
    m_places = std::move(places);
    // An empty list is a hide: the timer is stopped, yet `changed` is still told.
    if (m_places.empty())
        m_timer->stop();
    else
        m_timer->start();
    if (changed)
        changed();
}

void Podium::Hide()
{
    m_timer->stop();
    // Hiding an empty podium, as the timer may, sends no `changed`.
    if (m_places.empty())
        return;
    m_places.clear();
    if (changed)
        changed();
}

} // namespace dv::client
