/*
 * Opens addresses through the desktop, or through an opener a test installs, and builds the menu
 * links' addresses from the Links settings. ReadLinkSettings fills a LinkSettings from the INI
 * file. Its forumUrl, websiteAddress and downloadUrl put a scheme in front with WithScheme and
 * join the paths. OpenMenuLink minimises the main window and then hands the address to ShellOpen,
 * which shows the warning box when nothing opened it.
 */
#include "shared/services/mShellExe.h"

#include "shared/services/Dialogs.h"
#include "shared/Ini.h"

#include <QDesktopServices>
#include <QWidget>

namespace dv {
namespace mShellExe {
namespace {

// A function-local static, so SetOpenerForTesting and ShellOpen share one opener that exists from
// its first use. While it is empty, links go to the desktop.
std::function<bool(const QUrl&)>& Opener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

void SetOpenerForTesting(std::function<bool(const QUrl&)> opener)
{
    Opener() = std::move(opener);
}

bool ShellOpen(const QString& address, QWidget* owner, Dialogs& dialogs)
{
    const QUrl url(address);
    // An invalid URL never reaches the opener and counts as not opened, so it gets the same
    // warning box as a missing browser.
    const bool opened = url.isValid() && (Opener() ? Opener()(url) : QDesktopServices::openUrl(url));
    if (!opened)
        dialogs.warning(owner, kLinkErrorTitle, kNoBrowserText);
    return opened;
}

} // namespace mShellExe

QString WithScheme(const QString& hostOrUrl)
{
    const QString trimmed = hostOrUrl.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1String("://")))
        return trimmed;
    return QStringLiteral("http://") + trimmed;
}

namespace {

// The host as the start of an address, without a closing "/".
QString BaseAddress(const QString& host)
{
    QString base = WithScheme(host);
    // Every trailing slash goes, so "host//" joined with "/index.cgi" has a single slash between
    // them.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

} // namespace

QString LinkSettings::forumUrl() const
{
    if (forumHost.trimmed().isEmpty())
        return {};
    // The board name is percent-encoded, so a board "a b" becomes "a%20b" in the query.
    return BaseAddress(forumHost) + QStringLiteral("/index.cgi?pbuser=") +
           QString::fromLatin1(QUrl::toPercentEncoding(forumBoard.trimmed()));
}

QString LinkSettings::websiteAddress() const
{
    return WithScheme(websiteUrl);
}

QString LinkSettings::downloadUrl() const
{
    if (downloadHost.trimmed().isEmpty())
        return {};
    return BaseAddress(downloadHost) + QLatin1String(kDownloadPath);
}

LinkSettings ReadLinkSettings(const QString& iniPath)
{
    auto read = [&](const char* key) { return INI::ReadString(kLinksSection, key, QString(), iniPath); };
    LinkSettings links;
    links.forumHost = read("Forum Host");
    links.forumBoard = read("Forum Board");
    links.websiteUrl = read("Website");
    links.updateHost = read("Update Host");
    links.downloadHost = read("Download Host");
    return links;
}

void OpenMenuLink(QWidget* mainWindow, const QString& address, const QString& notConfiguredText,
                  Dialogs& dialogs)
{
    if (address.isEmpty()) {
        dialogs.information(mainWindow, kLinkNotConfiguredTitle, notConfiguredText);
        return;
    }
    if (mainWindow)
        mainWindow->showMinimized();
    mShellExe::ShellOpen(address, mainWindow, dialogs);
}

} // namespace dv
