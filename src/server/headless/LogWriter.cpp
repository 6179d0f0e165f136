/*
 * Moves log lines from the room's thread to a writer thread through a byte-bounded queue under one
 * mutex. Lines past the bound are counted and dropped, and a notice of how many goes out ahead of
 * the next accepted line. The thread shares the state through a shared_ptr, so it can be detached
 * if the destination stops reading.
 */
#include "server/headless/LogWriter.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace dv {

// Shared with the thread, which may outlive the writer when its reader never
// reads again.
struct LogWriter::State {
    explicit State(int out, DroppedNotice droppedNotice) : fd(out), notice(std::move(droppedNotice)) {}

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> queue;
    // A line stays counted until its write returns, so the bound also covers the one in flight.
    qsizetype queuedBytes = 0; // the line being written included
    bool writing = false;
    bool stopping = false;
    int fd;
    bool ownsFd = false;
    DroppedNotice notice;
    qint64 droppedSinceNotice = 0;
    qint64 droppedInAll = 0;
};

bool WriteFully(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        // Interrupted writes are retried; an error or a zero-byte write gives up with the rest
        // unwritten.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

LogWriter::LogWriter(int fd, DroppedNotice notice)
    : m_state(std::make_shared<State>(fd, std::move(notice))), m_thread([state = m_state] { Run(state); })
{
}

LogWriter::~LogWriter()
{
    const bool written = flush(kFinalWaitMs);
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
    // If the queue did not drain in time, the thread is left running with its own share of the
    // state, and the descriptor is not closed here.
    if (!written) {
        m_thread.detach();
        return;
    }
    m_thread.join();
    if (m_state->ownsFd)
        ::close(m_state->fd);
}

void LogWriter::Run(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        // The queue is empty here only when stopping is set, so every queued line is written
        // before the thread ends.
        if (state->queue.empty())
            return;
        const QByteArray line = std::move(state->queue.front());
        state->queue.pop_front();
        state->writing = true;
        const int fd = state->fd;
        // The lock is released for the write, so callers of write() never wait on the destination.
        lock.unlock();
        // A closed or broken destination loses the line; the room goes on.
        WriteFully(fd, line);
        lock.lock();
        state->writing = false;
        state->queuedBytes -= line.size();
        state->changed.notify_all();
    }
}

void LogWriter::write(const QByteArray& line)
{
    {
        const std::lock_guard lock(m_state->mutex);
        State& s = *m_state;
        // After 3 drops, the next line that fits is preceded by a notice for 3; the notice is
        // queued even when it takes the queue past the bound.
        if (s.queuedBytes + line.size() > kMaxQueuedBytes) {
            ++s.droppedSinceNotice;
            ++s.droppedInAll;
            return;
        }
        if (s.droppedSinceNotice > 0) {
            QByteArray notice = s.notice(s.droppedSinceNotice);
            s.droppedSinceNotice = 0;
            s.queuedBytes += notice.size();
            s.queue.push_back(std::move(notice));
        }
        s.queuedBytes += line.size();
        s.queue.push_back(line);
    }
    m_state->changed.notify_all();
}

bool LogWriter::openFile(const QString& path)
{
    // The open happens before the lock is taken, so a slow filesystem never stalls the writer
    // thread or the callers that log.
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (file < 0)
        return false;
    const std::lock_guard lock(m_state->mutex);
    if (m_state->ownsFd) {
        // The same descriptor number from now on, so a line being written
        // meanwhile finishes in the old file and never in a stranger's.
        ::dup2(file, m_state->fd);
        ::close(file);
    } else {
        // The first file replaces the caller's descriptor without closing it.
        m_state->fd = file;
        m_state->ownsFd = true;
    }
    return true;
}

bool LogWriter::flush(int timeoutMs)
{
    std::unique_lock lock(m_state->mutex);
    // False when the timeout passes with lines still queued or one being written.
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->queue.empty() && !m_state->writing; });
}

qint64 LogWriter::droppedLines() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->droppedInAll;
}

} // namespace dv
