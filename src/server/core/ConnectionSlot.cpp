/*
 * Builds console row keys and keeps the slot table: clearing a slot, taking a free one and finding
 * a connection's slot.
 */
#include "server/core/ConnectionSlot.h"

namespace dv {

QString RowKey(std::int32_t connectionId)
{
    return QStringLiteral("id") + QString::number(connectionId);
}

void ConnectionSlot::clear()
{
    session = {};
    profile = {};
    standing = {};
    pacing = {};
    // A partial frame is dropped; the timers are left for the core.
    receiveBuffer.discardRest();
}

int SlotTable::takeFreeSlot()
{
    for (int slot = 1; slot <= size(); ++slot) {
        if ((*this)[slot].isFree())
            return slot;
    }
    m_slots.emplace_back();
    return size();
}

int SlotTable::findConnection(std::int32_t connectionId) const
{
    for (int slot = 1; slot <= size(); ++slot) {
        const ConnectionSlot& s = (*this)[slot];
        if (!s.isFree() && s.session.connectionId == connectionId)
            return slot;
    }
    // 0 is the listener's index and never a client's, so it can mean none.
    return 0;
}

} // namespace dv
