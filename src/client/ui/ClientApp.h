#pragma once
// One running client: its connection, its session and its main window.
// StartClient builds it in the start-up order; a test may hold two.

#include "client/core/ClientSession.h"
#include "shared/shell/QtTimer.h"
#include "client/ui/ServerConnection.h"
#include "client/ui/wMain.h"
#include "shared/services/wSplash.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <random>

namespace dv {
class Dialogs;
}

namespace dv::client {

struct ClientApp {
    ClientApp() = default;
    ClientApp(const ClientApp&) = delete;
    ClientApp& operator=(const ClientApp&) = delete;
    ~ClientApp()
    {
        connection.setSession(nullptr);
        connection.close();
        delete splash;
        window.reset();  // before the session, which its unload still uses
    }

    ServerConnection connection;
    QtTimerFactory timers;
    std::unique_ptr<RandomSource> random = MakeRandomSource(std::random_device{}());
    // The window is built before the session that reports to it, so the
    // session's view is a whole window; it is destroyed first (above), so the
    // session outlives the window that shows its transcript and players.
    std::unique_ptr<wMain> window = std::make_unique<wMain>();
    wMain& main = *window;
    ClientSession session{connection, main, timers, *random};
    QPointer<wSplash> splash;  // closes itself
};

struct StartOptions {
    QString settingsPath;          // empty: Client.ini where WritableSettingsPath puts it
    Dialogs* dialogs = nullptr;    // null: the standard message boxes
    bool showSplash = true;
};

std::unique_ptr<ClientApp> StartClient(const StartOptions& options = {});

} // namespace dv::client
