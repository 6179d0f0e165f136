/*
 * Keeps standings in a deque, oldest first. remember replaces an earlier entry of the same player
 * and caps the count. Each entry's timer only flags it as expired. dropExpired runs at the start
 * of remember and of both takes and removes the flagged entries. takeFirst serves both lookups and
 * erases the entry it returns.
 */
#include "server/core/RejoinMemory.h"

#include <algorithm>

namespace dv {

void RejoinMemory::dropExpired()
{
    // Erasing inside the timer's tick would destroy the timer whose callback is running, so
    // entries are only flagged there.
    std::erase_if(m_entries, [](const Entry& entry) { return entry.expired; });
}

void RejoinMemory::remember(const QByteArray& token, bool tokenOnly, const QString& addressKey,
                            const QByteArray& nickname, Standing standing)
{
    dropExpired();
    // A second drop of the same player replaces the first.
    std::erase_if(m_entries, [&](const Entry& e) {
        // Address and nickname count as the same player only when neither the old entry nor the
        // new one is tokenOnly.
        return e.token == token || (!tokenOnly && !e.tokenOnly && e.addressKey == addressKey && e.nickname == nickname);
    });
    // At kMaxEntries (256) the oldest entry goes first, so the deque never grows past 256.
    if (m_entries.size() >= kMaxEntries)
        m_entries.pop_front();
    Entry& entry = m_entries.emplace_back(
        Entry{token, tokenOnly, addressKey, nickname, standing, m_timers.createTimer(kKeepMs)});
    Timer* expiry = entry.expiry.get();
    // The entry is found by its timer pointer, because its place in the deque shifts as other
    // entries are erased.
    expiry->onTimeout = [this, expiry] {
        expiry->stop();
        for (Entry& e : m_entries) {
            if (e.expiry.get() == expiry)
                e.expired = true;
        }
    };
    expiry->start();
}

template <typename Match>
std::optional<Standing> RejoinMemory::takeFirst(Match match)
{
    dropExpired();
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), match);
    if (found == m_entries.end())
        return std::nullopt;
    // The standing is copied out before the erase destroys the entry.
    const Standing standing = found->standing;
    m_entries.erase(found);
    return standing;
}

std::optional<Standing> RejoinMemory::takeByToken(QByteArrayView token)
{
    if (token.isEmpty())
        return std::nullopt;
    return takeFirst([&](const Entry& e) { return e.token == token; });
}

std::optional<Standing> RejoinMemory::takeByAddress(const QString& addressKey,
                                                                  const QByteArray& nickname)
{
    return takeFirst(
        [&](const Entry& e) { return !e.tokenOnly && e.addressKey == addressKey && e.nickname == nickname; });
}

std::size_t RejoinMemory::size() const
{
    // Flagged entries stay in the deque until the next drop, so only unflagged entries are
    // counted.
    return std::size_t(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.expired; }));
}

} // namespace dv
