#pragma once
// The server program: its parts and the order in which it starts.

#include "server/config/ServerHost.h"
#include "shared/services/wSplash.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace dv {

class Dialogs;
class TimerFactory;
class wMain;

class ServerProgram final : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::optional<quint16> port; // as ServerHost's
        QHostAddress address = QHostAddress::Any;
        Dialogs* dialogs = nullptr;     // StandardDialogs() when not given
        TimerFactory* timers = nullptr; // QTimer-backed when not given
        std::optional<quint16> webPort; // as ServerHost's
    };

    explicit ServerProgram(Options options);
    ServerProgram();
    ~ServerProgram() override;

    // Runs the start-up: splash, console (which opens the listener),
    // settings, word lists, splash timer, console shown. False when the word
    // lists cannot be scanned: the box was shown and the program must end.
    bool start();
    // "Reload Settings": Server.ini read again; the word lists stay.
    void reloadSettings();

    wMain& window() { return *m_window; }
    ServerCore& core() { return m_host->core(); }
    ServerNetwork& network() { return m_host->network(); }
    wSplash* splash() const { return m_splash; }

private:
    Options m_options;
    std::unique_ptr<wMain> m_window;
    std::unique_ptr<ServerHost> m_host; // goes before the window it reports to
    QPointer<wSplash> m_splash;
};

} // namespace dv
