/*
 * Formats each log entry as one line, prefixed by a timestamp or a journal priority, and hands it
 * to the LogWriter queue. The fatal error skips the queue and is written straight to standard
 * error. The writer's drop notice is built through the same line formatting, so it looks like any
 * other General entry.
 */
#include "server/headless/HeadlessConsole.h"

#include "shared/Text.h"

#include <sys/stat.h>

namespace dv {

namespace {
// Connections is also the name for any value the switch does not name.
const char* LogName(LogKind kind)
{
    switch (kind) {
    case LogKind::General:
        return "General";
    case LogKind::Chat:
        return "Chat";
    case LogKind::Connections:
        break;
    }
    return "Connections";
}

// The journal's priorities: error, warning, information.
constexpr char kErrorPriority[] = "<3>";
constexpr char kWarningPriority[] = "<4>";
constexpr char kInformationPriority[] = "<6>";

const char* Priority(LogIcon icon)
{
    // Only Error has its own priority; every other icon is logged as information.
    return icon == LogIcon::Error ? kErrorPriority : kInformationPriority;
}
} // namespace

HeadlessConsole::HeadlessConsole(int outFd, int errFd, Clock clock, Style style)
    : m_clock(std::move(clock)), m_style(style), m_errFd(errFd),
      m_writer(outFd,
               [this](qint64 dropped) {
                   // This runs while the writer holds its lock, so it must not log through the
                   // writer itself.
                   const QString text = QStringLiteral("%1 log lines were dropped: the log was not read in time.")
                                            .arg(dropped);
                   QString notice = line(LogKind::General, LogIcon::Information, text);
                   // In journal style an Information line begins with "<6>", three characters,
                   // which are swapped for "<4>" so the notice reads as a warning.
                   if (m_style == Style::Journal)
                       notice.replace(0, int(sizeof kInformationPriority) - 1, QLatin1String(kWarningPriority));
                   return notice.toUtf8() + '\n';
               })
{
}

QString HeadlessConsole::line(LogKind kind, LogIcon icon, const QString& text) const
{
    const QString entry =
        QStringLiteral("[") + QLatin1String(LogName(kind)) + QStringLiteral("] ") + Printable(text);
    if (m_style == Style::Journal)
        return QLatin1String(Priority(icon)) + entry;
    return m_clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + entry;
}

void HeadlessConsole::log(LogKind kind, LogIcon icon, const QString& text)
{
    m_writer.write(line(kind, icon, text).toUtf8() + '\n');
}

void HeadlessConsole::fatalError(const QString& title, const QString& text)
{
    // The box's text, with its line breaks made plain ones. The program ends
    // next, so this one line may wait for its reader.
    QString plain = title + QStringLiteral(": ") + text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Written synchronously, so the line is out before the program ends, whatever the queue holds.
    WriteFully(m_errFd, plain.toUtf8() + '\n');
}

bool HeadlessConsole::openLogFile(const QString& path)
{
    if (!m_writer.openFile(path))
        return false;
    // A file is not the journal, so from now on its lines take the timestamp form.
    m_style = Style::Plain;
    return true;
}

bool IsJournalStream(int fd)
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    struct stat status = {};
    if (stream.isEmpty() || ::fstat(fd, &status) != 0)
        return false;
    // The variable holds "device:inode"; device 8 and inode 1234 must read "8:1234" to match.
    return stream == QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
}

} // namespace dv
