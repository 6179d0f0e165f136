/*
 * Wires Unix signals to reload, quit and log reopening, and opens the log file before the host
 * starts so the start-up lines land in it. The console style is chosen once, at construction: the
 * journal form is used only when no log file is set and standard output is the journal.
 */
#include "server/headless/HeadlessServer.h"

#include "server/core/ServerCore.h"
#include "server/config/SettingsFile.h"
#include "server/headless/UnixSignals.h"

#include <cerrno>
#include <cstring>

namespace dv {

HeadlessServer::HeadlessServer() : HeadlessServer(Options{}) {}

// m_logFile is declared before m_console, so it is already set when the style test reads it.
HeadlessServer::HeadlessServer(Options options)
    : m_catchSignals(options.catchSignals), m_logFile(std::move(options.logFile)),
      m_console(STDOUT_FILENO, STDERR_FILENO, &QDateTime::currentDateTime,
                m_logFile.isEmpty() && IsJournalStream(STDOUT_FILENO) ? HeadlessConsole::Style::Journal
                                                                      : HeadlessConsole::Style::Plain),
      m_host(std::move(options.host), m_console)
{
}

HeadlessServer::~HeadlessServer() = default;

bool HeadlessServer::start()
{
    if (m_catchSignals) {
        m_signals = std::make_unique<UnixSignals>();
        connect(m_signals.get(), &UnixSignals::reloadRequested, this, &HeadlessServer::reloadSettings);
        connect(m_signals.get(), &UnixSignals::quitRequested, this, &HeadlessServer::quit);
        connect(m_signals.get(), &UnixSignals::reopenLogRequested, this, &HeadlessServer::reopenLog);
    }
    if (!m_logFile.isEmpty() && !m_console.openLogFile(m_logFile)) {
        // errno still holds the failure of the open that openLogFile just attempted.
        m_console.fatalError(QStringLiteral("--log"), QStringLiteral("Cannot open the log file ") + m_logFile +
                                                          QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return m_host.start();
}

void HeadlessServer::reopenLog()
{
    if (m_logFile.isEmpty())
        return;
    // On failure the writer keeps its old descriptor, so lines go on into the moved file.
    if (!m_console.openLogFile(m_logFile))
        m_console.log(LogKind::General, LogIcon::Error,
                      QStringLiteral("Cannot reopen the log file ") + m_logFile + QStringLiteral(": ") +
                          QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral("; logging on to the old one."));
}

void HeadlessServer::reloadSettings()
{
    // Nothing is logged when loading fails.
    if (m_host.loadSettings())
        m_console.log(LogKind::General, LogIcon::Information, QString::fromLatin1(kSettingsReloaded));
}

void HeadlessServer::quit()
{
    // A second SIGINT or SIGTERM while quitting is ignored, so the core's quit and the host's end
    // run once.
    if (m_ending)
        return;
    m_ending = true;
    m_host.core().quit();
    m_host.end();
}

} // namespace dv
