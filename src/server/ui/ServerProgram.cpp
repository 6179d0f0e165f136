#include "ServerProgram.h"

#include "ConsoleTexts.h"
#include "Dialogs.h"
#include "QtTimer.h"
#include "ServerCore.h"
#include "SettingsFile.h"
#include "Timer.h"
#include "mShellExe.h"
#include "wMain.h"
#include "wSplash.h"

#include <QCoreApplication>
#include <QTimer>

namespace dv {

ServerProgram::ServerProgram() : ServerProgram(Options{}) {}

ServerProgram::ServerProgram(Options options) : m_options(std::move(options))
{
    if (!m_options.dialogs)
        m_options.dialogs = &StandardDialogs();
    if (!m_options.timers) {
        m_ownTimers = std::make_unique<QtTimerFactory>();
        m_options.timers = m_ownTimers.get();
    }
}

ServerProgram::~ServerProgram()
{
    // The core goes first: it may still tell the console and the sockets.
    m_core.reset();
    m_window.reset();
    m_network.reset();
    delete m_splash;
}

bool ServerProgram::start()
{
    m_random = StartupRandomSource();

    auto* splash = new wSplash;
    m_splash = splash;
    splash->showCentred(wSplash::kServerBelowCentreTwips);

    m_network = std::make_unique<ServerNetwork>(m_options.port, m_options.address);
    m_window = std::make_unique<wMain>(*m_options.dialogs);
    m_window->setSplash(splash);
    m_core = std::make_unique<ServerCore>(*m_network, *m_window, *m_options.timers, *m_random);
    m_network->setCore(m_core.get());
    connect(m_window.get(), &wMain::reloadSettingsRequested, this, &ServerProgram::reloadSettings);
    connect(m_window.get(), &wMain::closed, this, &ServerProgram::end);
    m_window->load(*m_core);

    loadSettings();

    if (!m_core->ScanWordlist(WordlistFolder()))
        return false;

    splash->tmrSplash->start();
    m_window->show();
    splash->raise(); // stays above the console until it closes
    return true;
}

void ServerProgram::loadSettings()
{
    const QString path = ServerIniPath();
    m_core->setSettings(LoadSettings(path));
    m_window->setLinks(ReadLinkSettings(path));
}

void ServerProgram::reloadSettings()
{
    loadSettings();
    m_window->setGeneralStatus(kSettingsReloaded);
}

void ServerProgram::end()
{
    // The sockets go with the window; what "Quit" queued is written first.
    m_network->shutdown();
    QCoreApplication::quit();
}

} // namespace dv
