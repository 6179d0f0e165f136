#include "client/ui/ClientApp.h"

#include "shared/DataPath.h"
#include "shared/services/Dialogs.h"
#include "shared/services/mShellExe.h"

namespace dv::client {

namespace {
constexpr char kOptionsSection[] = "Options";
}

std::unique_ptr<ClientApp> StartClient(const StartOptions& start)
{
    auto app = std::make_unique<ClientApp>();
    ClientSession& session = app->session;
    // 1. The settings file, with the options, and (5. and 6.) the sound
    // switches and the profile it holds. (2. The frame separators are fixed
    // bytes of the protocol library.)
    ClientState& state = session.state();
    state.LoadSettings(start.settingsPath.isEmpty() ? WritableSettingsPath(QStringLiteral("Client.ini"))
                                                    : start.settingsPath);
    const LinkSettings links = ReadLinkSettings(state.settingsPath());
    state.SetDownloadPage(links.downloadUrl().toLatin1());

    // 3. The splash; a click closes it at once.
    if (start.showSplash) {
        app->splash = new wSplash;
        app->splash->setClosesOnClick(true);
        app->splash->showCentred(0);
    }
    // 4. The nickname filter's list is filled when the session is made.
    // 7. The main window.
    app->connection.setSession(&session);
    app->main.attach(session, start.dialogs ? *start.dialogs : StandardDialogs(), links);
    app->main.setSplash(app->splash);
    app->main.Load();
    return app;
}

} // namespace dv::client
