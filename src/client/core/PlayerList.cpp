/*
 * Keeps the room's players in a vector in arrival order, looked up by id with a linear scan. Every
 * change is wrapped in the observer's before and after calls (or a single changed call for a
 * field) so an item model can track rows; the observer is optional.
 */
#include "client/core/PlayerList.h"

#include <algorithm>

namespace dv::client {

bool PlayerList::Add(std::int32_t id, const QByteArray& nickname, std::int64_t score, bool away)
{
    // RowOf searches again after find; both are linear, which the small list allows.
    if (Player* player = find(id)) {
        const int row = RowOf(id);
        player->nickname = nickname;
        player->score = score;
        player->away = away;
        // Colour is left as it was, so it is not announced.
        for (PlayerField field : {PlayerField::Nickname, PlayerField::Score, PlayerField::Away})
            changed(row, field);
        return true;
    }
    if (Count() >= kMaxEntries)
        return false;
    // The new row index is the old count: with 3 entries the new one is row 3.
    if (m_observer)
        m_observer->aboutToAdd(Count());
    m_players.push_back({id, nickname, score, away});
    if (m_observer)
        m_observer->added();
    return true;
}

bool PlayerList::Remove(std::int32_t id)
{
    const int row = RowOf(id);
    if (row < 0)
        return false;
    if (m_observer)
        m_observer->aboutToRemove(row);
    m_players.erase(m_players.begin() + row);
    if (m_observer)
        m_observer->removed();
    return true;
}

void PlayerList::Clear()
{
    // Announced even when the list is already empty.
    if (m_observer)
        m_observer->aboutToClear();
    m_players.clear();
    if (m_observer)
        m_observer->cleared();
}

std::optional<QByteArray> PlayerList::Text(std::int32_t id) const
{
    const int row = RowOf(id);
    if (row < 0)
        return std::nullopt;
    return At(row).nickname;
}

std::int64_t PlayerList::Score(std::int32_t id) const
{
    const int row = RowOf(id);
    return row < 0 ? 0 : At(row).score;
}

bool PlayerList::IsAway(std::int32_t id) const
{
    const int row = RowOf(id);
    return row >= 0 && At(row).away;
}

QColor PlayerList::Colour(std::int32_t id) const
{
    const int row = RowOf(id);
    return row < 0 ? QColor() : At(row).colour;
}

void PlayerList::SetText(std::int32_t id, const QByteArray& nickname)
{
    if (Player* player = find(id)) {
        player->nickname = nickname;
        changed(RowOf(id), PlayerField::Nickname);
    }
}

void PlayerList::SetScore(std::int32_t id, std::int64_t score)
{
    if (Player* player = find(id)) {
        player->score = score;
        changed(RowOf(id), PlayerField::Score);
    }
}

void PlayerList::SetAway(std::int32_t id, bool away)
{
    if (Player* player = find(id)) {
        player->away = away;
        changed(RowOf(id), PlayerField::Away);
    }
}

void PlayerList::SetColour(std::int32_t id, const QColor& colour)
{
    if (Player* player = find(id)) {
        player->colour = colour;
        changed(RowOf(id), PlayerField::Colour);
    }
}

void PlayerList::SetAllColours(const QColor& colour)
{
    for (int row = 0; row < Count(); ++row) {
        // Each row is announced even when its colour is unchanged, because observers treat a
        // colour set again as a change.
        m_players[std::size_t(row)].colour = colour;
        changed(row, PlayerField::Colour);
    }
}

void PlayerList::ResetScores()
{
    for (int row = 0; row < Count(); ++row) {
        m_players[std::size_t(row)].score = 0;
        changed(row, PlayerField::Score);
    }
}

std::int32_t PlayerList::IdAt(int row) const
{
    // 0 also serves for an empty list or a negative row.
    return row >= 0 && row < Count() ? At(row).id : 0;
}

int PlayerList::RowOf(std::int32_t id) const
{
    // Returns the first matching entry's row, so if an id were ever duplicated only the first
    // would be found.
    const auto it = std::find_if(m_players.cbegin(), m_players.cend(), [id](const Player& p) { return p.id == id; });
    return it == m_players.cend() ? -1 : int(it - m_players.cbegin());
}

Player* PlayerList::find(std::int32_t id)
{
    const int row = RowOf(id);
    // The pointer is invalidated by the next push_back or erase, so callers use it at once.
    return row < 0 ? nullptr : &m_players[std::size_t(row)];
}

void PlayerList::changed(int row, PlayerField field)
{
    if (m_observer)
        m_observer->changed(row, field);
}

} // namespace dv::client
