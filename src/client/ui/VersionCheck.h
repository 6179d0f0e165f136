#pragma once
// The client's "Check for new version..": the shared check, answered in the
// transcript, with the download question when a newer version is out.

#include "shared/services/UpdateCheck.h"
#include "shared/services/mShellExe.h"

#include <QObject>

class QAction;
class QWidget;

namespace dv {
class Dialogs;
}

namespace dv::client {

class ClientSession;

class VersionCheck final : public QObject {
    Q_OBJECT
public:
    // menuItem is greyed while a check runs.
    VersionCheck(QWidget* mainWindow, QAction* menuItem, ClientSession& session, Dialogs& dialogs,
                 const LinkSettings& links);

    // The menu command.
    void start();

    UpdateCheck& check() { return *m_check; }

private:
    QWidget* m_mainWindow;
    ClientSession& m_session;
    Dialogs& m_dialogs;
    LinkSettings m_links;
    UpdateCheck* m_check;
};

} // namespace dv::client
