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
    // 1. The settings file. (2. The frame separators are fixed bytes of the
    // protocol library.)
    session.settingsPath =
        start.settingsPath.isEmpty() ? WritableSettingsPath(QStringLiteral("Client.ini")) : start.settingsPath;
    const LinkSettings links = ReadLinkSettings(session.settingsPath);
    session.options = LoadClientOptions(session.settingsPath);
    session.options.downloadPage = links.downloadUrl().toLatin1();

    // 3. The splash; a click closes it at once.
    if (start.showSplash) {
        app->splash = new wSplash;
        app->splash->setClosesOnClick(true);
        app->splash->showCentred(0);
    }
    // 4. The nickname filter's list is filled when the session is made.
    // 5. and 6. Sound switches and profile.
    session.soundSwitches = LoadSoundSettings(session.settingsPath);
    static_cast<Profile&>(session) = LoadProfile(session.settingsPath);

    // 7. The main window.
    app->connection.setSession(&session);
    app->main.attach(session, start.dialogs ? *start.dialogs : StandardDialogs(), links);
    app->main.setSplash(app->splash);
    app->main.Load();
    return app;
}

} // namespace dv::client
