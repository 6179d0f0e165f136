/*
 * Keeps each slot's bytes in a vector indexed by slot, which grows on demand, and a list of the
 * slots written to in the order of their first write.
 */
#include "server/net/PendingOutput.h"

#include <utility>

namespace dv {

bool PendingOutput::append(int slot, QByteArrayView bytes, qint64 waitingElsewhere, qint64 limit)
{
    if (slot < 0)
        return false;
    if (std::size_t(slot) >= m_bytes.size())
        m_bytes.resize(std::size_t(slot) + 1);
    QByteArray& pending = m_bytes[std::size_t(slot)];
    if (bytes.isEmpty())
        return true;
    // With limit 100, 30 waiting elsewhere, 50 pending and 25 new, the total is 105, so the append
    // is refused.
    if (waitingElsewhere + pending.size() + bytes.size() > limit)
        return false;
    // A slot joins the list only when its buffer goes from empty to filled, so a slot emptied by
    // take() and written again appears twice.
    if (pending.isEmpty())
        m_written.push_back(slot);
    pending.append(bytes);
    return true;
}

qint64 PendingOutput::size(int slot) const
{
    return slot >= 0 && std::size_t(slot) < m_bytes.size() ? m_bytes[std::size_t(slot)].size() : 0;
}

QByteArray PendingOutput::take(int slot)
{
    if (slot < 0 || std::size_t(slot) >= m_bytes.size())
        return {};
    // Handed over whole: an idle connection keeps no buffer.
    return std::exchange(m_bytes[std::size_t(slot)], QByteArray());
}

std::vector<int> PendingOutput::takeWrittenSlots()
{
    return std::exchange(m_written, {});
}

} // namespace dv
