#pragma once
// The room's player list: one entry per logged-in player, in the order the
// server announced them, with the nickname, the score, the away flag and a
// text colour by game role. Plain data: the windows show it through
// PlayerListModel, which the list tells of every change.

#include <QByteArray>
#include <QColor>

#include <cstdint>
#include <optional>
#include <vector>

namespace dv::client {

namespace colour {
inline const QColor kArtist(0, 180, 0);
inline const QColor kFoundWord(180, 0, 0);
} // namespace colour

struct Player {
    std::int32_t id = 0;
    QByteArray nickname;
    std::int64_t score = 0;
    bool away = false;  // sits the game out ("Auto-Skip Go"); listed in regular type, the others bold
    QColor colour = QColor(0, 0, 0);

    bool operator==(const Player&) const = default;
};

// The parts of an entry that can change.
enum class PlayerField { Nickname, Score, Away, Colour };

// Told before and after each change to the list.
class PlayerListObserver {
public:
    virtual ~PlayerListObserver() = default;
    virtual void aboutToAdd(int row) = 0;
    virtual void added() = 0;
    virtual void aboutToRemove(int row) = 0;
    virtual void removed() = 0;
    virtual void aboutToClear() = 0;
    virtual void cleared() = 0;
    // A colour set again to the value it had is a change too: a view that
    // held colours back shows it from then on.
    virtual void changed(int row, PlayerField field) = 0;
};

class PlayerList {
public:
    // A real room is a handful of players; a server that announces more than
    // this is misbehaving, and its further entries are ignored.
    static constexpr int kMaxEntries = 4096;

    PlayerList() = default;
    PlayerList(const PlayerList&) = delete;
    PlayerList& operator=(const PlayerList&) = delete;

    // The one observer (an item model), or nullptr.
    void setObserver(PlayerListObserver* observer) { m_observer = observer; }

    // Appends an entry at the end, in the default colour. An id already
    // listed is updated in place (the server never reuses an id, so this only
    // happens on a faulty server). False when the list is full.
    bool Add(std::int32_t id, const QByteArray& nickname, std::int64_t score, bool away);
    bool Remove(std::int32_t id);
    void Clear();

    bool Contains(std::int32_t id) const { return RowOf(id) >= 0; }
    // The entry's nickname, or nothing for an unknown id.
    std::optional<QByteArray> Text(std::int32_t id) const;
    // 0, false and an invalid colour for an unknown id.
    std::int64_t Score(std::int32_t id) const;
    bool IsAway(std::int32_t id) const;
    QColor Colour(std::int32_t id) const;

    // Each does nothing for an unknown id.
    void SetText(std::int32_t id, const QByteArray& nickname);
    void SetScore(std::int32_t id, std::int64_t score);
    void SetAway(std::int32_t id, bool away);
    void SetColour(std::int32_t id, const QColor& colour);
    void SetAllColours(const QColor& colour);
    void ResetScores();

    int Count() const { return int(m_players.size()); }
    const Player& At(int row) const { return m_players[std::size_t(row)]; }
    // The id of the entry in a row, or 0 for no such row.
    std::int32_t IdAt(int row) const;
    int RowOf(std::int32_t id) const;

    auto begin() const { return m_players.cbegin(); }
    auto end() const { return m_players.cend(); }

private:
    Player* find(std::int32_t id);
    void changed(int row, PlayerField field);

    std::vector<Player> m_players;
    PlayerListObserver* m_observer = nullptr;
};

} // namespace dv::client
