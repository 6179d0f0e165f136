#include "server/net/WritePath.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace dv {

namespace {
const QEvent::Type kFlushEvent = QEvent::Type(QEvent::registerEventType());

SocketError ErrnoError(int number)
{
    return {number, QString::fromLocal8Bit(std::strerror(number))};
}
} // namespace

WritePath::WritePath(QObject* parent, SendRing::Use ring) : QObject(parent), m_ring(ring)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher)
        return;
    // A loop that may sleep tells aboutToBlock before it waits and awake once
    // it has handled what woke it; output written in between goes out at
    // awake at the latest, so that round needs no posted event.
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        m_flushComes = true;
        flush();
    });
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
        m_flushComes = false;
        flush();
    });
}

bool WritePath::event(QEvent* event)
{
    if (event->type() != kFlushEvent)
        return QObject::event(event);
    m_posted = false;
    flush();
    return true;
}

void WritePath::schedule()
{
    // A loop driven by hand (processEvents without waiting) tells awake
    // before it handles anything and nothing after; a pending posted event
    // keeps any loop from sleeping before it runs. (A loop that is not Qt's,
    // such as a native modal dialog's, tells neither: the server opens none.)
    if (m_flushComes || m_posted)
        return;
    m_posted = true;
    QCoreApplication::postEvent(this, new QEvent(kFlushEvent));
}

WritePath::Queue* WritePath::queueOf(int slot)
{
    if (slot < 0 || std::size_t(slot) >= m_queues.size())
        return nullptr;
    return &m_queues[std::size_t(slot)];
}

void WritePath::attach(int slot, Outlet* outlet)
{
    if (slot < 0)
        return;
    if (std::size_t(slot) >= m_queues.size())
        m_queues.resize(std::size_t(slot) + 1);
    Queue& queue = m_queues[std::size_t(slot)];
    m_queuedTotal -= queue.size;
    // A slot in m_listed or m_broken is skipped there once it is emptied. It
    // stays listed: a connection that takes the slot in the same round must
    // not be listed (and sent to) twice.
    const bool listed = queue.listed;
    queue = Queue{};
    queue.outlet = outlet;
    queue.listed = listed;
}

std::optional<SocketError> WritePath::admit(Queue& queue, qsizetype size)
{
    if (!queue.outlet)
        return ErrnoError(ENOTCONN);
    if (queue.broken)
        return queue.broken;
    // A peer that stops reading must not grow our memory: what its outlet
    // still holds counts against the bound too.
    if (queue.size + size + queue.outlet->waiting() > kMaxUnsentOutput) {
        queue.broken = SocketError{
            ENOBUFS, QStringLiteral("more than %1 bytes of output left unread").arg(kMaxUnsentOutput)};
        queue.reported = true; // the writer is told now
        return queue.broken;
    }
    return std::nullopt;
}

void WritePath::add(Queue& queue, int slot, bool shared, qsizetype begin, qsizetype end)
{
    if (!queue.pieces.empty() && queue.pieces.back().shared == shared && queue.pieces.back().end == begin)
        queue.pieces.back().end = end;
    else
        queue.pieces.push_back({shared, begin, end});
    queue.size += end - begin;
    m_queuedTotal += end - begin;
    if (!queue.listed) {
        queue.listed = true;
        m_listed.push_back(slot);
        schedule();
    }
    if (queue.size >= kFlushThreshold)
        send(queue, slot);
}

std::optional<SocketError> WritePath::write(int slot, QByteArrayView bytes)
{
    Queue* queue = queueOf(slot);
    if (!queue)
        return ErrnoError(ENOTCONN);
    if (auto error = admit(*queue, bytes.size()))
        return error;
    if (bytes.isEmpty())
        return std::nullopt;
    const qsizetype begin = queue->own.size();
    queue->own.append(bytes);
    add(*queue, slot, false, begin, queue->own.size());
    if (queue->broken) {
        queue->reported = true;
        return queue->broken;
    }
    return std::nullopt;
}

std::vector<FailedWrite> WritePath::writeToEach(std::span<const int> receivers, QByteArrayView frame)
{
    std::vector<FailedWrite> failed;
    const qsizetype begin = m_shared.size();
    m_shared.append(frame);
    const qsizetype end = m_shared.size();
    for (const int slot : receivers) {
        Queue* queue = queueOf(slot);
        std::optional<SocketError> error = queue ? admit(*queue, frame.size()) : ErrnoError(ENOTCONN);
        if (!error && !frame.isEmpty()) {
            add(*queue, slot, true, begin, end);
            if (queue->broken) {
                queue->reported = true;
                error = queue->broken;
            }
        }
        if (error)
            failed.push_back({slot, std::move(*error)});
    }
    if (m_shared.size() > kMaxSharedBytes)
        sendAll();
    return failed;
}

void WritePath::send(Queue& queue, int slot)
{
    if (queue.size == 0)
        return;
    m_scratch.clear();
    for (const Piece& piece : queue.pieces) {
        const QByteArray& bytes = piece.shared ? m_shared : queue.own;
        m_scratch.push_back(QByteArrayView(bytes).sliced(piece.begin, piece.end - piece.begin));
    }
    std::optional<SocketError> error = queue.outlet->send(m_scratch);
    handedOver(queue, queue.size);
    if (error && !queue.broken) {
        queue.broken = std::move(error);
        m_broken.push_back(slot);
    }
}

bool WritePath::flushSlot(int slot)
{
    Queue* queue = queueOf(slot);
    if (!queue || !queue->outlet)
        return false;
    send(*queue, slot);
    return !queue->broken;
}

void WritePath::handedOver(Queue& queue, qsizetype bytes)
{
    m_queuedTotal -= bytes;
    queue.size -= bytes;
    std::size_t whole = 0;
    for (; whole < queue.pieces.size() && bytes > 0; ++whole) {
        Piece& piece = queue.pieces[whole];
        const qsizetype take = std::min(bytes, piece.end - piece.begin);
        piece.begin += take;
        bytes -= take;
        if (piece.begin < piece.end)
            break;
    }
    queue.pieces.erase(queue.pieces.begin(), queue.pieces.begin() + std::ptrdiff_t(whole));
    if (queue.size == 0)
        queue.own = QByteArray(); // an idle connection keeps no buffer
}

void WritePath::sendTogether()
{
    if (!m_ring.ready())
        return;
    m_together.clear();
    m_togetherSlots.clear();
    m_vectors.clear();
    // The vectors are pointed at: room for all of them first.
    std::size_t vectors = 0;
    for (const int slot : m_listed)
        vectors += m_queues[std::size_t(slot)].pieces.size();
    m_vectors.reserve(vectors);
    for (const int slot : m_listed) {
        const Queue& queue = m_queues[std::size_t(slot)];
        const int descriptor = queue.outlet && queue.size > 0 ? queue.outlet->directDescriptor() : -1;
        if (descriptor < 0)
            continue;
        const std::size_t first = m_vectors.size();
        for (const Piece& piece : queue.pieces) {
            const QByteArray& bytes = piece.shared ? m_shared : queue.own;
            m_vectors.push_back({const_cast<char*>(bytes.constData() + piece.begin), std::size_t(piece.end - piece.begin)});
        }
        SendRing::Send& send = m_together.emplace_back();
        send.descriptor = descriptor;
        send.message.msg_iov = m_vectors.data() + first;
        send.message.msg_iovlen = std::min<std::size_t>(m_vectors.size() - first, kMaxVectors);
        m_togetherSlots.push_back(slot);
    }
    if (m_together.empty())
        return;
    m_ring.sendEach(m_together);
    for (std::size_t i = 0; i < m_together.size(); ++i) {
        const int slot = m_togetherSlots[i];
        Queue& queue = m_queues[std::size_t(slot)];
        const long result = m_together[i].result;
        if (result > 0) {
            handedOver(queue, qsizetype(result));
        } else if (result < 0 && result != -EAGAIN && result != -EWOULDBLOCK && result != -EINTR) {
            // As a failed send through the outlet: nothing more goes.
            handedOver(queue, queue.size);
            if (!queue.broken) {
                queue.broken = ErrnoError(int(-result));
                m_broken.push_back(slot);
            }
        }
        // What the kernel did not take goes through the outlet below, which
        // keeps it until the socket has room.
    }
}

void WritePath::sendAll()
{
    sendTogether();
    for (const int slot : std::exchange(m_listed, {})) {
        Queue& queue = m_queues[std::size_t(slot)];
        queue.listed = false;
        if (queue.outlet)
            send(queue, slot);
    }
    m_shared.resize(0); // every queue is empty: nothing refers to it any more
}

void WritePath::flush()
{
    // A failure reported to the core may make more output (its "PART"); it
    // goes out in the same pass.
    if (m_reporting)
        return;
    m_reporting = true;
    while (!m_listed.empty() || !m_broken.empty()) {
        sendAll();
        for (const int slot : std::exchange(m_broken, {})) {
            Queue& queue = m_queues[std::size_t(slot)];
            if (queue.broken && !std::exchange(queue.reported, true) && onFailed)
                onFailed(slot, *queue.broken);
        }
    }
    m_reporting = false;
}

qint64 WritePath::queuedBytes(int slot) const
{
    return slot >= 0 && std::size_t(slot) < m_queues.size() ? m_queues[std::size_t(slot)].size : 0;
}

} // namespace dv
