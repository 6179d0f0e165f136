#pragma once
// The server's output, held per connection while the event loop handles what
// is ready, and written out just before the loop waits again.
//
// - The core writes frame by frame, the moment it makes each one; its bytes
//   join the connection's queue. When the event loop has handled what woke
//   it and before it can sleep again (the dispatcher's awake and
//   aboutToBlock, and a posted event for a loop that is driven without ever
//   waiting), every queue goes to its connection in one call,
//   so one round of the loop makes one send per receiver however many
//   events wrote to it. Nothing waits for a timer and nothing is held while
//   the loop sleeps.
// - A queue that passes kFlushThreshold goes out at once, so a busy round
//   does not pile up output; a connection's unsent output (its queue and
//   what its outlet still holds) is bounded by kMaxUnsentOutput, and a write
//   past it fails.
// - A frame that several connections get (writeToEach) is kept once, in the
//   round's shared bytes; each queue refers to it. Consecutive shared frames
//   to one connection make one piece, so a relayed burst reaches the kernel
//   without being copied per receiver.
// - Where the system offers it (SendRing), the queues of connections whose
//   outlets take bytes straight go to the kernel in one call for all of
//   them; what the kernel does not take, and every other queue, goes through
//   its outlet after.
// - A connection's bytes keep the order they were written in.
// - A send that fails marks its queue broken: later writes to it fail at
//   once, and the failure is reported (onFailed) after the round's queues
//   are written, outside any event of the core.
//
// A transport plugs in by giving each of its connections an Outlet.

#include "server/core/ServerEffects.h"
#include "server/net/SendRing.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

#include <sys/uio.h>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace dv {

// One connection's way to the system.
class Outlet {
public:
    virtual ~Outlet() = default;
    // Hands the pieces, in order, to the system; what it cannot take now the
    // outlet keeps and sends, in order, as soon as it can. The error when the
    // connection is broken.
    virtual std::optional<SocketError> send(std::span<const QByteArrayView> pieces) = 0;
    // Bytes kept by send() that the system has not taken yet.
    virtual qint64 waiting() const = 0;
    // The socket that takes this connection's bytes straight, while nothing
    // of it waits anywhere else; -1 when there is none.
    virtual int directDescriptor() const { return -1; }
};

class WritePath final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kFlushThreshold = 64 * 1024;
    static constexpr qint64 kMaxUnsentOutput = 1024 * 1024;
    // Shared bytes past this go out with every queue at once.
    static constexpr qint64 kMaxSharedBytes = 1024 * 1024;
    // Pieces per send; the kernel takes at most 1024 (IOV_MAX).
    static constexpr std::size_t kMaxVectors = 64;

    explicit WritePath(QObject* parent = nullptr, SendRing::Use ring = SendRing::Use::IfOffered);

    // The slot's connection; attach(slot, nullptr) drops its queue.
    void attach(int slot, Outlet* outlet);
    std::optional<SocketError> write(int slot, QByteArrayView bytes);
    std::vector<FailedWrite> writeToEach(std::span<const int> receivers, QByteArrayView frame);
    // Hands what waits for the slot to its outlet now (before a close). False
    // when the slot's output failed.
    bool flushSlot(int slot);
    // Every queue to its outlet, then the failures reported.
    void flush();

    qint64 queuedBytes(int slot) const;
    qint64 queuedBytes() const { return m_queuedTotal; }
    // Whether queues go to the kernel together (SendRing) in this process.
    bool sendsTogether() const { return m_ring.ready(); }
    // Sends made for many connections in one call, one per connection.
    qint64 sentTogether() const { return m_ring.sent(); }
    // System calls that made them.
    qint64 togetherCalls() const { return m_ring.calls(); }
    // Told of each failed send, outside the core's events.
    std::function<void(int slot, const SocketError& error)> onFailed;

protected:
    bool event(QEvent* event) override;

private:
    struct Piece {
        bool shared;
        qsizetype begin;
        qsizetype end;
    };
    struct Queue {
        Outlet* outlet = nullptr;
        std::vector<Piece> pieces;
        QByteArray own; // bytes written to this connection alone
        qint64 size = 0;
        std::optional<SocketError> broken;
        bool listed = false; // in m_listed
        bool reported = false;
    };

    Queue* queueOf(int slot);
    // Checks that the bytes may join the queue; the error otherwise.
    std::optional<SocketError> admit(Queue& queue, qsizetype size);
    void add(Queue& queue, int slot, bool shared, qsizetype begin, qsizetype end);
    void send(Queue& queue, int slot);
    void sendAll();
    // The queues whose outlets take bytes straight, in one call where the
    // system offers it; the rest of each goes through its outlet after.
    void sendTogether();
    // The first `bytes` of the queue went.
    void handedOver(Queue& queue, qsizetype bytes);
    void schedule();

    std::vector<Queue> m_queues; // by slot
    std::vector<int> m_listed;   // slots with queued output, by first write
    std::vector<int> m_broken;   // failed sends not reported yet
    QByteArray m_shared;         // this round's frames that several connections get
    std::vector<QByteArrayView> m_scratch;
    SendRing m_ring;
    std::vector<SendRing::Send> m_together;
    std::vector<int> m_togetherSlots;
    std::vector<iovec> m_vectors;
    qint64 m_queuedTotal = 0;
    bool m_posted = false;
    bool m_flushComes = false; // in a round of a waiting loop: its awake flushes
    bool m_reporting = false;
};

} // namespace dv
