#pragma once
// What one event wrote to each connection, held until that event returns.
//
// The core writes frame by frame, the moment it makes each one; the shell
// hands each connection's share of the event to the kernel in one send when
// the event ends. Nothing waits longer than that (no timer, no size
// threshold), and a connection's bytes keep the order they were written in,
// so the wire carries exactly what one send per frame would have sent.

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace dv {

class PendingOutput {
public:
    // Appends the bytes for the slot, unless what would then wait for it (its
    // pending bytes, these, and `waitingElsewhere` still queued further down)
    // passes `limit`; then nothing is appended and the result is false.
    bool append(int slot, QByteArrayView bytes, qint64 waitingElsewhere, qint64 limit);
    qint64 size(int slot) const;
    // The slot's pending bytes, leaving it empty.
    QByteArray take(int slot);
    // The slots written to since the last call, in the order of their first
    // write. A slot emptied by take() in between may be among them.
    std::vector<int> takeWrittenSlots();
    bool isEmpty() const { return m_written.empty(); }

private:
    std::vector<QByteArray> m_bytes; // by slot
    std::vector<int> m_written;
};

} // namespace dv
