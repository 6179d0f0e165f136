/*
 * Builds and runs the server program: start() shows the splash, creates the console window and a
 * ServerHost bound to it, wires the window's reload and close signals, loads the host's core into
 * the window and starts the host.
 */
#include "server/ui/ServerProgram.h"

#include "server/ui/ConsoleTexts.h"
#include "shared/services/Dialogs.h"
#include "server/core/ServerCore.h"
#include "server/config/SettingsFile.h"
#include "shared/services/mShellExe.h"
#include "server/ui/wMain.h"
#include "shared/services/wSplash.h"

#include <QTimer>

namespace dv {

ServerProgram::ServerProgram() : ServerProgram(Options{}) {}

ServerProgram::ServerProgram(Options options) : m_options(std::move(options))
{
    // No dialogs given means the standard ones, so start() never dereferences a null pointer here.
    if (!m_options.dialogs)
        m_options.dialogs = &StandardDialogs();
}

ServerProgram::~ServerProgram()
{
    // The host was built on a reference to the window, so it goes first.
    m_host.reset();
    m_window.reset();
    delete m_splash;
}

bool ServerProgram::start()
{
    auto* splash = new wSplash;
    m_splash = splash;
    splash->showCentred(wSplash::kServerBelowCentreTwips);

    m_window = std::make_unique<wMain>(*m_options.dialogs);
    m_window->setSplash(splash);
    // On every settings read, the host's callback passes that file's links to the window.
    ServerHost::Options host{
        m_options.port, m_options.address, m_options.timers,
        [this](const QString& iniPath) { m_window->setLinks(ReadLinkSettings(iniPath)); }, m_options.webPort};
    m_host = std::make_unique<ServerHost>(std::move(host), *m_window);
    connect(m_window.get(), &wMain::reloadSettingsRequested, this, &ServerProgram::reloadSettings);
    // The sockets go with the window; what "Quit" queued is written first.
    connect(m_window.get(), &wMain::closed, this, [this] { m_host->end(); });
    m_window->load(m_host->core());

    // On failure, the window stays hidden and the splash timer is never started.
    if (!m_host->start())
        return false;

    splash->tmrSplash->start();
    m_window->show();
    splash->raise(); // stays above the console until it closes
    return true;
}

void ServerProgram::reloadSettings()
{
    if (m_host->loadSettings())
        m_window->setGeneralStatus(kSettingsReloaded);
}

} // namespace dv
