#include "server/net/WritePath.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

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

WritePath::WritePath(QObject* parent) : QObject(parent)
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
    // keeps any loop from sleeping before it runs.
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
    // A slot in m_listed or m_broken is skipped there once it is emptied.
    queue = Queue{};
    queue.outlet = outlet;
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
    m_queuedTotal -= queue.size;
    queue.size = 0;
    queue.pieces.clear();
    // Handed over whole: an idle connection keeps no buffer.
    queue.own = QByteArray();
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

void WritePath::sendAll()
{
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
