#include "HeadlessServer.h"

#include "QtTimer.h"
#include "ServerCore.h"
#include "SettingsFile.h"
#include "UnixSignals.h"

#include <QCoreApplication>

namespace dv {

HeadlessServer::HeadlessServer() : HeadlessServer(Options{}) {}

HeadlessServer::HeadlessServer(Options options)
    : m_options(std::move(options)), m_timers(std::make_unique<QtTimerFactory>())
{
}

HeadlessServer::~HeadlessServer()
{
    // The core goes first: it may still tell the sockets.
    m_core.reset();
    m_network.reset();
}

bool HeadlessServer::start()
{
    m_random = StartupRandomSource();
    m_network = std::make_unique<ServerNetwork>(m_options.port, m_options.address);
    m_core = std::make_unique<ServerCore>(*m_network, m_console, *m_timers, *m_random);
    m_network->setCore(m_core.get());
    if (m_options.catchSignals) {
        m_signals = std::make_unique<UnixSignals>();
        connect(m_signals.get(), &UnixSignals::reloadRequested, this, &HeadlessServer::reloadSettings);
        connect(m_signals.get(), &UnixSignals::quitRequested, this, &HeadlessServer::quit);
    }
    m_core->InitialiseMasterSocket();
    m_core->setSettings(LoadSettings(ServerIniPath()));
    return m_core->ScanWordlist(WordlistFolder());
}

void HeadlessServer::reloadSettings()
{
    m_core->setSettings(LoadSettings(ServerIniPath()));
    m_console.log(LogKind::General, LogIcon::Information, QString::fromLatin1(kSettingsReloaded));
}

void HeadlessServer::quit()
{
    if (m_ending)
        return;
    m_ending = true;
    m_core->quit();
    m_network->shutdown();
    QCoreApplication::exit(0);
}

} // namespace dv
