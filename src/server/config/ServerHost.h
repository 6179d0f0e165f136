#pragma once
// What hosts the room under either shell of the server: the network shell,
// the core over it and the start-up both shells share. A shell brings its
// console (the window or standard output) and adds its own steps around
// these: the console lays out its window before the listener opens, the
// headless shell catches signals.
//
//   constructed   the core over the sockets, reporting to the console
//   start()       Server.ini read (one that cannot be read is fatal) and
//                 named in the log, port chosen, listener opened, the
//                 settings applied, word lists scanned, the web port opened
//                 (its address logged for players with a browser)
//   end()         after "Quit": what it queued written out, sockets closed,
//                 the event loop ended with status 0

#include "shared/Constants.h"
#include "server/net/ServerNetwork.h"

#include <QHostAddress>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace dv {

class ConsoleEffects;
struct SettingsRead;
class RandomSource;
class ServerCore;
class TimerFactory;
class WordSource;
namespace web {
class WebPort;
struct WebPortSettings;
}

class ServerHost {
public:
    struct Options {
        // --port; without it the settings file's [Hosting] Port, else kGamePort.
        std::optional<quint16> port;
        QHostAddress address = QHostAddress::Any;
        TimerFactory* timers = nullptr; // QTimer-backed when not given
        // Told the file each time Server.ini is read, for keys a shell reads
        // itself (the console's links).
        std::function<void(const QString& iniPath)> settingsRead;
        // --web-port; without it the settings file's [Web] Port. 0: no web port.
        std::optional<quint16> webPort;
    };

    ServerHost(Options options, ConsoleEffects& console);
    ~ServerHost();
    ServerHost(const ServerHost&) = delete;
    ServerHost& operator=(const ServerHost&) = delete;

    // False when Server.ini is there but cannot be read, a port setting is
    // not a port, or the word lists cannot be scanned: the console was given
    // the fatal error and the program must end with status 1. A web port
    // that cannot be opened is logged; the game port still runs.
    bool start();
    // Server.ini read again; the word lists stay. False when the file could
    // not be read: the settings in force stay and the log says why.
    bool loadSettings();
    void end();

    ServerCore& core() { return *m_core; }
    ServerNetwork& network() { return *m_network; }
    // The web port when it is open.
    web::WebPort* webPort() { return m_webPort.get(); }

private:
    void openWebPort(web::WebPortSettings settings);
    // The values read become the core's; what was clamped goes to the log.
    void apply(const QString& path, const SettingsRead& read);

    Options m_options;
    ConsoleEffects& m_console;
    std::unique_ptr<TimerFactory> m_ownTimers;
    std::unique_ptr<RandomSource> m_random;
    std::unique_ptr<WordSource> m_words; // read by the core: outlives it
    std::unique_ptr<ServerNetwork> m_network;
    std::unique_ptr<ServerCore> m_core;
    std::unique_ptr<web::WebPort> m_webPort;
};

} // namespace dv
