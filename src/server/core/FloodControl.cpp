#include "server/core/FloodControl.h"

#include <algorithm>
#include <cmath>

namespace dv {

void TokenBucket::refill(std::int64_t nowMs)
{
    if (m_lastMs < 0) {
        m_tokens = std::max(m_limit.burst, 1.0);
        m_lastMs = nowMs;
        return;
    }
    if (nowMs <= m_lastMs)
        return;
    m_tokens = std::min(std::max(m_limit.burst, 1.0), m_tokens + double(nowMs - m_lastMs) * m_limit.rate / 1000);
    m_lastMs = nowMs;
}

bool TokenBucket::take(std::int64_t nowMs)
{
    if (unlimited())
        return true;
    refill(nowMs);
    if (m_tokens < 1)
        return false;
    m_tokens -= 1;
    return true;
}

std::int64_t TokenBucket::msUntilToken(std::int64_t nowMs)
{
    if (unlimited())
        return 0;
    refill(nowMs);
    if (m_tokens >= 1)
        return 0;
    return std::max<std::int64_t>(1, std::int64_t(std::ceil((1 - m_tokens) * 1000 / m_limit.rate)));
}

bool PasswordGuard::isLockedOut(const QString& address, std::int64_t nowMs) const
{
    const auto record = m_records.constFind(address);
    return record != m_records.cend() && nowMs < record->lockedUntilMs;
}

bool PasswordGuard::recordFailure(const QString& address, std::int64_t nowMs)
{
    if (!m_records.contains(address) && m_records.size() >= kMaxAddresses)
        forgetStale(nowMs);
    Record& record = m_records[address];
    record.failures.push_back(nowMs);
    while (!record.failures.empty() && record.failures.front() <= nowMs - kWindowMs)
        record.failures.pop_front();
    if (int(record.failures.size()) < kMaxFailures)
        return false;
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
