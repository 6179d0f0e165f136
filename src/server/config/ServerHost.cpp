#include "server/config/ServerHost.h"

#include "shared/shell/QtTimer.h"
#include "server/core/ServerCore.h"
#include "server/config/SettingsFile.h"

#include <QCoreApplication>

namespace dv {

ServerHost::ServerHost(Options options, ConsoleEffects& console)
    : m_options(std::move(options)), m_console(console), m_random(StartupRandomSource()),
      m_network(std::make_unique<ServerNetwork>(kGamePort, m_options.address))
{
    if (!m_options.timers) {
        m_ownTimers = std::make_unique<QtTimerFactory>();
        m_options.timers = m_ownTimers.get();
    }
    m_core = std::make_unique<ServerCore>(*m_network, console, *m_options.timers, *m_random);
    m_network->setCore(m_core.get());
}

ServerHost::~ServerHost()
{
    // The core goes first: it may still tell the console and the sockets.
    m_core.reset();
    m_network.reset();
}

bool ServerHost::start()
{
    const QString iniPath = ServerIniPath();
    m_console.log(LogKind::General, LogIcon::Information, SettingsFileLine(iniPath));
    const std::optional<quint16> port = m_options.port ? m_options.port : ListenPort(iniPath);
    if (!port) {
        m_console.fatalError(QString::fromLatin1(kServerIni), BadPortText(iniPath));
        return false;
    }
    m_network->setPort(*port);
    m_core->InitialiseMasterSocket();
    loadSettings();
    return m_core->ScanWordlist(WordlistFolder(iniPath));
}

void ServerHost::loadSettings()
{
    const QString path = ServerIniPath();
    m_core->setSettings(LoadSettings(path));
    if (m_options.settingsRead)
        m_options.settingsRead(path);
}

void ServerHost::end()
{
    m_network->shutdown();
    QCoreApplication::exit(0);
}

} // namespace dv
