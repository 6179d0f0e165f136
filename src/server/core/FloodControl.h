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

    bool unlimited() const { return m_limit.rate <= 0; }
    // Takes a token when one is there at this time.
    bool take(std::int64_t nowMs);
    // Milliseconds from nowMs until a token is there; 0 when one is.
    std::int64_t msUntilToken(std::int64_t nowMs);

private:
    void refill(std::int64_t nowMs);

    PaceLimit m_limit;
    double m_tokens = 0;
    std::int64_t m_lastMs = -1; // the bucket starts full at its first use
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

private:
    struct Record {
        std::deque<std::int64_t> failures; // times of the recent ones
        std::int64_t lockedUntilMs = 0;
    };
    void forgetStale(std::int64_t nowMs);

    QHash<QString, Record> m_records;
};

} // namespace dv
