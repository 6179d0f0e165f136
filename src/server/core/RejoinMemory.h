#pragma once
// Scores of players whose connection ended during a game, so that a flaky
// network costs nobody the game: logging in again within kKeepMs from the
// same address with the same nickname gives back the score and the
// has-drawn mark. Kicked players are not remembered. Everything is
// forgotten when the game ends ("RESETSCORES") or a new one starts.
//
// Each entry has its own timer; an expired entry is dropped at the next
// call, never inside the timer's own tick. At most kMaxEntries are kept; a
// new one pushes out the oldest.

#include "shared/Timer.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace dv {

class RejoinMemory {
public:
    static constexpr int kKeepMs = 5 * 60 * 1000;
    static constexpr std::size_t kMaxEntries = 256;

    struct Standing {
        std::int32_t score = 0;
        bool hasDrawn = false;
    };

    explicit RejoinMemory(TimerFactory& timers) : m_timers(timers) {}

    void remember(const QString& ipAddress, const QByteArray& nickname, Standing standing);
    // The standing kept for this address and nickname, now forgotten.
    std::optional<Standing> take(const QString& ipAddress, const QByteArray& nickname);
    void forgetAll() { m_entries.clear(); }
    std::size_t size() const;

private:
    struct Entry {
        QString ipAddress;
        QByteArray nickname;
        Standing standing;
        std::unique_ptr<Timer> expiry;
        bool expired = false;
    };
    void dropExpired();

    TimerFactory& m_timers;
    std::deque<Entry> m_entries; // oldest first
};

} // namespace dv
