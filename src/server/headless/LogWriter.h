#pragma once
// Log lines on their way to standard output or a log file, written by a
// thread of their own: a reader that stops reading (a terminal held by
// Ctrl+S, a pipe nobody empties) would otherwise stop the whole room at its
// next log line. At most kMaxQueuedBytes wait; a line past that is dropped
// and counted, and the count goes out as a line of its own (made by the
// notice function) just before the next line that fits.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace dv {

// Writes all of bytes, waiting for the reader as long as it takes; false when
// the destination is closed or broken.
bool WriteFully(int fd, const QByteArray& bytes);

class LogWriter {
public:
    static constexpr qsizetype kMaxQueuedBytes = 1024 * 1024;
    // How long the end of the program waits for a stalled reader.
    static constexpr int kFinalWaitMs = 2000;
    using DroppedNotice = std::function<QByteArray(qint64 droppedLines)>;

    // Writes to fd, which stays the caller's.
    LogWriter(int fd, DroppedNotice notice);
    // Writes out what waits, for at most kFinalWaitMs; a writer still stuck
    // then is left behind with what it holds.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Queues one line (with its line break); never waits for the reader.
    void write(const QByteArray& line);
    // From now on into the file at path, appended to (created readable by
    // owner and group only). Called again with the same path after the file
    // was rotated away, it starts a new one. False when the file cannot be
    // opened: the lines keep their old destination.
    bool openFile(const QString& path);
    // True once every queued line was written; false after timeoutMs.
    bool flush(int timeoutMs);
    // Lines dropped since the start.
    qint64 droppedLines() const;

private:
    struct State;
    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace dv
