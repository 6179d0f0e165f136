#pragma once
// Standings of players whose connection dropped during a game, so that a
// flaky network costs nobody the game. Only a drop is remembered: not a
// "PART", a kick or a refused login. Within kKeepMs the standing goes to a
// new login that presents the dropped connection's rejoin token; a standing
// of a connection whose client did not take part in the extension offer (a
// client of the original protocol) also goes to a login from the same
// address with the same nickname. Everything is forgotten when the game ends
// ("RESETSCORES") or a new one starts.
//
// Each entry has its own timer; an expired entry is dropped at the next
// call, never inside the timer's own tick. At most kMaxEntries are kept; a
// new one pushes out the oldest.

#include "server/core/Standing.h"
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

    explicit RejoinMemory(TimerFactory& timers) : m_timers(timers) {}

    // tokenOnly: the dropped connection's client took the rejoin token.
    void remember(const QByteArray& token, bool tokenOnly, const QString& addressKey, const QByteArray& nickname,
                  Standing standing);
    // The standing kept for this token, now forgotten.
    std::optional<Standing> takeByToken(QByteArrayView token);
    // The standing of a connection that took no token, kept for this address
    // and nickname, now forgotten.
    std::optional<Standing> takeByAddress(const QString& addressKey, const QByteArray& nickname);
    void forgetAll() { m_entries.clear(); }
    std::size_t size() const;

private:
    struct Entry {
        QByteArray token;
        bool tokenOnly = false;
        QString addressKey;
        QByteArray nickname;
        Standing standing;
        std::unique_ptr<Timer> expiry;
        bool expired = false;
    };
    void dropExpired();
    template <typename Match>
    std::optional<Standing> takeFirst(Match match);

    TimerFactory& m_timers;
    std::deque<Entry> m_entries; // oldest first
};

} // namespace dv
