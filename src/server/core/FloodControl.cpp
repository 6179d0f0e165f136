/*
 * Implements the token bucket and the password lockout, both driven by times handed in. A bucket
 * refills lazily on each take() or msUntilToken() call, from the time since its last refill. The
 * guard keeps each address's failure times in a sliding window, and it prunes or evicts records
 * only when a new address would pass kMaxAddresses.
 */
#include "server/core/FloodControl.h"

#include <algorithm>
#include <cmath>

namespace dv {

double TokenBucket::capacity() const
{
    // A burst of 0 still lets one token through, so a limited bucket never blocks for good.
    return std::max(m_limit.burst, 1.0);
}

void TokenBucket::refill(std::int64_t nowMs)
{
    if (m_lastMs < 0) {
        m_tokens = capacity();
        m_lastMs = nowMs;
        return;
    }
    if (nowMs <= m_lastMs)
        return;
    // E.g. a rate of 10 and 250 ms since the last refill add 2.5 tokens, capped at capacity; a
    // clock that stands still or goes back adds nothing.
    m_tokens = std::min(capacity(), m_tokens + double(nowMs - m_lastMs) * m_limit.rate / 1000);
    m_lastMs = nowMs;
}

bool TokenBucket::take(std::int64_t nowMs, double tokens)
{
    if (unlimited())
        return true;
    refill(nowMs);
    if (m_tokens < cost(tokens))
        return false;
    m_tokens -= cost(tokens);
    return true;
}

std::int64_t TokenBucket::msUntilToken(std::int64_t nowMs, double tokens)
{
    if (unlimited())
        return 0;
    refill(nowMs);
    if (m_tokens >= cost(tokens))
        return 0;
    // E.g. 0.5 tokens short at a rate of 2 gives ceil(250) = 250 ms; taking the min before the
    // cast keeps a huge wait from overflowing the integer.
    const double wait = std::ceil((cost(tokens) - m_tokens) * 1000 / m_limit.rate);
    return std::clamp<std::int64_t>(std::int64_t(std::min(wait, double(kMaxWaitMs))), 1, kMaxWaitMs);
}

bool PasswordGuard::isLockedOut(const QString& address, std::int64_t nowMs) const
{
    const auto record = m_records.constFind(address);
    return record != m_records.cend() && nowMs < record->lockedUntilMs;
}

bool PasswordGuard::recordFailure(const QString& address, std::int64_t nowMs)
{
    // Only a new address at the cap triggers cleanup, so a known address keeps counting without
    // evicting anyone.
    if (!m_records.contains(address) && m_records.size() >= kMaxAddresses)
        forgetStale(nowMs);
    Record& record = m_records[address];
    record.failures.push_back(nowMs);
    // Failures at or before nowMs - kWindowMs fall out of the window.
    while (!record.failures.empty() && record.failures.front() <= nowMs - kWindowMs)
        record.failures.pop_front();
    if (int(record.failures.size()) < kMaxFailures)
        return false;
    // The count restarts, so after the lockout it takes another kMaxFailures failures to lock the
    // address again.
    record.failures.clear();
    record.lockedUntilMs = nowMs + kLockoutMs;
    return true;
}

void PasswordGuard::forgetStale(std::int64_t nowMs)
{
    m_records.removeIf([nowMs](const auto& entry) {
        const Record& record = entry.value();
        return nowMs >= record.lockedUntilMs &&
               (record.failures.empty() || record.failures.back() <= nowMs - kWindowMs);
    });
    // Still full of live records: the oldest activity goes.
    while (m_records.size() >= kMaxAddresses) {
        auto stalest = m_records.begin();
        auto last = [](const Record& r) {
            // A record's last activity is when its lockout began or its last failure, whichever is
            // later.
            return std::max(r.lockedUntilMs - kLockoutMs, r.failures.empty() ? 0 : r.failures.back());
        };
        for (auto it = m_records.begin(); it != m_records.end(); ++it) {
            if (last(it.value()) < last(stalest.value()))
                stalest = it;
        }
        m_records.erase(stalest);
    }
}

} // namespace dv
