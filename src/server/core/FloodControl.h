#pragma once
// The rules that keep one peer from crowding out the others, as plain values
// that are handed the time (milliseconds on the core's clock) and never read
// a clock themselves, so tests drive them in virtual time.
//
// - TokenBucket paces one kind of frame of one connection: `rate` frames a
//   second on average, bursts of up to `burst`. The core does not drop a frame
//   that finds the bucket empty: it stops reading that connection until the
//   bucket has a token again, so the flooder only slows itself.
// - PasswordGuard counts wrong room passwords per address and locks an
//   address out for a while after too many of them.

#include <QHash>
#include <QString>
#include <cstdint>
#include <deque>

namespace dv {

// Average frames a second and the largest burst; a rate of 0 sets no limit.
struct PaceLimit {
    double rate = 0;
    double burst = 0;
};

class TokenBucket {
public:
    TokenBucket() = default;
    explicit TokenBucket(PaceLimit limit) : m_limit(limit) {}

    // The longest wait handed out, whatever the rate: a wait stays an int.
    static constexpr std::int64_t kMaxWaitMs = 3600 * 1000;

    bool unlimited() const { return m_limit.rate <= 0; }
    // Takes `tokens` (one frame, or a frame's bytes) when they are there at
    // this time. More than the burst counts as the burst, so a cost that
    // exceeds it still passes once the bucket is full.
    bool take(std::int64_t nowMs, double tokens = 1);
    // Milliseconds from nowMs until `tokens` are there; 0 when they are.
    std::int64_t msUntilToken(std::int64_t nowMs, double tokens = 1);

private:
    void refill(std::int64_t nowMs);
    double capacity() const;
    double cost(double tokens) const { return tokens < capacity() ? tokens : capacity(); }

    PaceLimit m_limit;
    double m_tokens = 0;
    std::int64_t m_lastMs = -1; // the bucket starts full at its first use
};

// The pacing one address shares among its connections: new connections and
// drawing are paced per
// address, so that opening more connections does not make more drawing for
// the others to read; and a connection that closes leaves its chat and game
// buckets here for the next one from the address, so reconnecting does not
// refill them.
struct AddressPacing {
    TokenBucket newConnections;
    TokenBucket drawingFrames;
    TokenBucket drawingBytes;
    TokenBucket leftChat;
    TokenBucket leftGame;
    bool hasLeft = false;
    int connections = 0;
    std::int64_t idleSinceMs = 0; // when its last connection closed

    // Past this idle time every bucket has refilled: the record can go.
    static constexpr std::int64_t kForgetMs = 60000;
    // Idle records kept at most; beyond, they go regardless.
    static constexpr int kMaxIdle = 4096;
};

class PasswordGuard {
public:
    static constexpr int kMaxFailures = 5;         // within kWindowMs...
    static constexpr std::int64_t kWindowMs = 60000;
    static constexpr std::int64_t kLockoutMs = 60000; // ...lock the address out this long
    // Addresses remembered at most; past this, the stalest records go first.
    static constexpr int kMaxAddresses = 4096;

    bool isLockedOut(const QString& address, std::int64_t nowMs) const;
    // Counts a failure; true when it locks the address out.
    bool recordFailure(const QString& address, std::int64_t nowMs);
    int addressCount() const { return int(m_records.size()); }

private:
    struct Record {
        std::deque<std::int64_t> failures; // times of the recent ones
        std::int64_t lockedUntilMs = 0;
    };
    void forgetStale(std::int64_t nowMs);

    QHash<QString, Record> m_records;
};

} // namespace dv
