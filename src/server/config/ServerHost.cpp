/*
 * Builds the server from its parts and runs it from start to end: the constructor wires the
 * network, the core and the timers; start() reads Server.ini and opens the listeners;
 * loadSettings() reads the file again; end() closes the sockets and stops the event loop. The
 * network and the core point at each other, and the core refers to the console, the timer factory
 * and the random source, which must outlive it. Settings reach the core only through apply().
 */
#include "server/config/ServerHost.h"

#include "shared/shell/QtTimer.h"
#include "server/core/ServerCore.h"
#include "server/config/FolderWordSource.h"
#include "server/config/SettingsFile.h"
#include "server/web/WebConnection.h"
#include "server/web/WebSettings.h"

#include <QCoreApplication>
#include <QWebSocket>

namespace dv {

// The network is made on kGamePort; start() sets the chosen port before the listener opens.
ServerHost::ServerHost(Options options, ConsoleEffects& console)
    : m_options(std::move(options)), m_console(console), m_random(StartupRandomSource()),
      m_network(std::make_unique<ServerNetwork>(kGamePort, m_options.address))
{
    // Without a factory from the shell, the host makes and owns a Qt one, so m_options.timers is
    // never null after this.
    if (!m_options.timers) {
        m_ownTimers = std::make_unique<QtTimerFactory>();
        m_options.timers = m_ownTimers.get();
    }
    m_core = std::make_unique<ServerCore>(*m_network, console, *m_options.timers, *m_random);
    m_network->setCore(m_core.get());
}

// The web port goes first, then the core, then the network. The word source, random source and own
// timer factory that the core refers to are members destroyed only after these.
ServerHost::~ServerHost()
{
    // The core goes first: it may still tell the console and the sockets.
    m_webPort.reset();
    m_core.reset();
    m_network.reset();
}

bool ServerHost::start()
{
    // The settings come first: a room must never open without its password.
    const QString iniPath = ServerIniPath();
    const SettingsRead read = LoadSettings(iniPath);
    if (read.error) {
        m_console.fatalError(QString::fromLatin1(kSettingsTitle), *read.error);
        return false;
    }
    m_console.log(LogKind::General, LogIcon::Information, SettingsFileLine(iniPath));
    // A port from the command line wins over the file, so this failure can only come from
    // [Hosting] Port, which BadPortText reads again to quote it.
    const std::optional<quint16> port = m_options.port ? m_options.port : ListenPort(iniPath);
    if (!port) {
        m_console.fatalError(QString::fromLatin1(kServerIni), BadPortText(iniPath));
        return false;
    }
    const std::optional<web::WebPortSettings> webSettings = web::LoadWebSettings(iniPath, m_options.webPort);
    if (!webSettings) {
        m_console.fatalError(QString::fromLatin1(kServerIni), web::BadWebPortText(iniPath));
        return false;
    }
    // The port is set before InitialiseMasterSocket opens the listener.
    m_network->setPort(*port);
    m_core->InitialiseMasterSocket();
    apply(iniPath, read);
    m_words = std::make_unique<FolderWordSource>(WordlistFolder(iniPath));
    if (!m_core->ScanWordlist(*m_words))
        return false;
    // A web port of 0 opens none; when opening one fails, openWebPort only logs it and start still
    // succeeds.
    if (webSettings->port != 0)
        openWebPort(*webSettings);
    return true;
}

void ServerHost::openWebPort(web::WebPortSettings settings)
{
    // Both ports bind the host's address, whatever the web settings held.
    settings.address = m_options.address;
    m_webPort = std::make_unique<web::WebPort>(settings);
    if (const std::optional<QString> error = m_webPort->listen()) {
        m_console.log(LogKind::Connections, LogIcon::Error,
                      QStringLiteral("The web port %1 could not be opened: %2").arg(settings.port).arg(*error));
        m_webPort.reset();
        return;
    }
    // The web port is the context object, so these connections end when it is destroyed.
    QObject::connect(m_webPort.get(), &web::WebPort::webSocketReady, m_webPort.get(), [this](QWebSocket* socket) {
        const QString address = m_webPort->peerAddressOf(*socket);
        m_network->offerConnection(std::make_unique<web::WebConnection>(socket), address, Transport::WebSocket);
    });
    QObject::connect(m_webPort.get(), &web::WebPort::acceptFailed, m_webPort.get(), [this](const QString& reason) {
        m_console.log(LogKind::Connections, LogIcon::Error,
                      QStringLiteral("The web port could not take a connection: %1").arg(reason));
    });
    m_console.log(LogKind::Connections, LogIcon::Information,
                  QStringLiteral("Players with a browser open http://%1:%2/")
                      .arg(m_network->localAddress())
                      .arg(m_webPort->serverPort()));
}

bool ServerHost::loadSettings()
{
    const QString path = ServerIniPath();
    const SettingsRead read = LoadSettings(path);
    if (read.error) {
        m_console.log(LogKind::General, LogIcon::Error,
                      *read.error + QStringLiteral(" The settings in force are kept."));
        return false;
    }
    apply(path, read);
    return true;
}

void ServerHost::apply(const QString& path, const SettingsRead& read)
{
    // Each clamped or discarded value is logged as an error line before the core takes the new
    // record.
    for (const QString& line : read.adjusted)
        m_console.log(LogKind::General, LogIcon::Error, line);
    m_core->setSettings(read.settings);
    if (m_options.settingsRead)
        m_options.settingsRead(path);
}

void ServerHost::end()
{
    if (m_webPort)
        m_webPort->close();
    m_network->shutdown();
    QCoreApplication::exit(0);
}

} // namespace dv
