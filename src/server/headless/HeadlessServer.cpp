#include "server/headless/HeadlessServer.h"

#include "server/core/ServerCore.h"
#include "server/config/SettingsFile.h"
#include "server/headless/UnixSignals.h"

namespace dv {

HeadlessServer::HeadlessServer() : HeadlessServer(Options{}) {}

HeadlessServer::HeadlessServer(Options options)
    : m_catchSignals(options.catchSignals), m_host(std::move(options.host), m_console)
{
}

HeadlessServer::~HeadlessServer() = default;

bool HeadlessServer::start()
{
    if (m_catchSignals) {
        m_signals = std::make_unique<UnixSignals>();
        connect(m_signals.get(), &UnixSignals::reloadRequested, this, &HeadlessServer::reloadSettings);
        connect(m_signals.get(), &UnixSignals::quitRequested, this, &HeadlessServer::quit);
    }
    return m_host.start();
}

void HeadlessServer::reloadSettings()
{
    m_host.loadSettings();
    m_console.log(LogKind::General, LogIcon::Information, QString::fromLatin1(kSettingsReloaded));
}

void HeadlessServer::quit()
{
    if (m_ending)
        return;
    m_ending = true;
    m_host.core().quit();
    m_host.end();
}

} // namespace dv
