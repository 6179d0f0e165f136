#pragma once
// The server without a window: the same core and network shell as the
// console, with HeadlessConsole in place of wMain and Unix signals in place
// of the menu. SIGHUP is "Reload Settings"; SIGINT and SIGTERM are "Quit"
// (every player gets "SERVERQUIT") and end the event loop with status 0;
// SIGUSR1 reopens the log file, when there is one, after it was rotated.
// Nothing here touches Qt Widgets or Qt Gui: it runs under a
// QCoreApplication with no display.

#include "server/headless/HeadlessConsole.h"
#include "server/config/ServerHost.h"

#include <QObject>
#include <memory>

namespace dv {

class UnixSignals;

class HeadlessServer final : public QObject {
    Q_OBJECT
public:
    struct Options {
        ServerHost::Options host;
        bool catchSignals = true;
        QString logFile; // empty: standard output
    };

    explicit HeadlessServer(Options options);
    HeadlessServer();
    ~HeadlessServer() override;

    // Start-up in the console's order without its windows: log file,
    // listener, settings, word lists. False when the log file cannot be
    // opened or the host cannot start: the error went to standard error and
    // the program must end with status 1.
    bool start();
    // As "Reload Settings"; the confirmation goes to the General log.
    void reloadSettings();
    // As "Quit": "SERVERQUIT" to every player, the sockets written out and
    // closed, then the event loop ends with status 0.
    void quit();
    // SIGUSR1: a new log file where the old one was moved away from.
    void reopenLog();

    ServerCore& core() { return m_host.core(); }
    ServerNetwork& network() { return m_host.network(); }

private:
    bool m_catchSignals;
    QString m_logFile;
    HeadlessConsole m_console;
    ServerHost m_host;
    std::unique_ptr<UnixSignals> m_signals;
    bool m_ending = false;
};

} // namespace dv
