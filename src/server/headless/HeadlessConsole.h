#pragma once
// The console of a server without a window: every log entry becomes one line
// on standard output (or in a log file) with its date and time and the log
// it belongs to,
//   2026-12-16 18:40:02 [Connections] Master socket ready and waiting ...
// and the fatal error goes to standard error. When standard output is the
// journal, a line carries its priority instead of the time, which the
// journal adds itself:
//   <6>[Connections] Master socket ready and waiting ...
// The lines are written without ever holding up the room (LogWriter). The
// connection list and the panels have no place to show; what they say is
// also in the log.

#include "server/core/ServerEffects.h"
#include "server/headless/LogWriter.h"

#include <QDateTime>
#include <functional>
#include <unistd.h>

namespace dv {

class HeadlessConsole final : public NullConsole {
public:
    using Clock = std::function<QDateTime()>;
    enum class Style { Plain, Journal };

    // The descriptors stay the caller's.
    explicit HeadlessConsole(int outFd = STDOUT_FILENO, int errFd = STDERR_FILENO,
                             Clock clock = &QDateTime::currentDateTime, Style style = Style::Plain);

    // One log line, as written (without its line break).
    QString line(LogKind kind, LogIcon icon, const QString& text) const;

    // The rows, panels and the deny dialog (the listener states are not
    // offered headless) stay the NullConsole's.
    void log(LogKind kind, LogIcon icon, const QString& text) override;
    void fatalError(const QString& title, const QString& text) override;

    // Lines go to the file from now on (plain, appended to). Again after the
    // file was rotated away, a new one is started. False when it cannot be
    // opened: the lines keep going where they went.
    bool openLogFile(const QString& path);
    // Waits until the lines logged so far were written, at most timeoutMs.
    bool flush(int timeoutMs) { return m_writer.flush(timeoutMs); }

private:
    Clock m_clock;
    Style m_style;
    int m_errFd;
    LogWriter m_writer;
};

// Whether the descriptor is the journal's stream: JOURNAL_STREAM, which the
// service manager sets, names its device and inode.
bool IsJournalStream(int fd);

} // namespace dv
