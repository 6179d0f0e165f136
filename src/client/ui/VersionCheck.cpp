/*
 * Connects the shared update check to the client. While the check is connected, the menu item is
 * greyed out, and it is enabled again when the check finishes. A result is reported as a
 * transcript line, or as a download offer when a newer version is out. The UpdateCheck is created
 * as a child of this object, and this object is parented to the main window, so both live as long
 * as that window. start() runs the check only when an update host is configured.
 */
#include "client/ui/VersionCheck.h"

#include "client/core/ClientSession.h"
#include "client/core/ClientTexts.h"

#include "shared/Version.h"

#include <QAction>
#include <QWidget>

namespace dv::client {

namespace t = text;

VersionCheck::VersionCheck(QWidget* mainWindow, QAction* menuItem, ClientSession& session, Dialogs& dialogs,
                           const LinkSettings& links)
    : QObject(mainWindow), m_mainWindow(mainWindow), m_session(session), m_dialogs(dialogs), m_links(links),
      m_check(new UpdateCheck(kClientUpdatePath, VersionNumber(), this))
{
    setObjectName(QStringLiteral("VersionCheck"));
    // Both lambdas use menuItem as their context, so the connections end if the action is
    // destroyed before the check.
    connect(m_check, &UpdateCheck::connected, menuItem, [menuItem] { menuItem->setEnabled(false); });
    connect(m_check, &UpdateCheck::finished, menuItem, [menuItem] { menuItem->setEnabled(true); });
    connect(m_check, &UpdateCheck::upToDate, this, [this] {
        m_session.chat().AddChatLine(QLatin1String(t::kUpdate), QLatin1String(t::kUpToDate),
                                     colour::kMagenta);
    });
    connect(m_check, &UpdateCheck::newVersionAvailable, this, [this] {
        OfferDownload(m_mainWindow, QLatin1String(t::kUpdateAvailable), m_links.downloadUrl(),
                      QLatin1String(t::kDownloadNotConfigured), m_dialogs);
    });
    // The line is the failure text, the code, a colon, the description and a full stop: code 5
    // with description "timeout" ends in "5: timeout.".
    connect(m_check, &UpdateCheck::failed, this, [this](int code, const QString& description) {
        m_session.chat().AddChatLine(QLatin1String(t::kSystem),
                                     QLatin1String(t::kUpdateFailed) + QString::number(code) +
                                         QStringLiteral(": ") + description + QLatin1Char('.'),
                                     colour::kBlue);
    });
}

void VersionCheck::start()
{
    // A host made only of spaces counts as unset: the check is not started and the transcript says
    // it is not configured.
    if (m_links.updateHost.trimmed().isEmpty()) {
        m_session.chat().AddChatLine(QLatin1String(t::kSystem), QLatin1String(t::kUpdateNotConfigured),
                                     colour::kBlack);
        return;
    }
    // m_links is the copy taken in the constructor, so the host used is the one configured when
    // this object was made.
    m_check->setHost(m_links.updateHost);
    m_check->start();
}

} // namespace dv::client
