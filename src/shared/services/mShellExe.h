#pragma once
// Opening web links in the user's browser, and the web addresses both
// programs link to. The hosts are settings (section "Links" of each program's
// INI file); an empty setting means the link is not configured.

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace dv {

class Dialogs;

namespace mShellExe {

inline constexpr char kLinkErrorTitle[] = "Error visiting link..";
inline constexpr char kNoBrowserText[] = "Um.. you don't appear to have a web-browser installed...";

// Asks the desktop to open the address with its default program. When
// nothing can open it, the owner gets the warning box; returns whether it
// opened.
bool ShellOpen(const QString& address, QWidget* owner, Dialogs& dialogs);

// Replaces the desktop for tests (nullptr restores it).
void SetOpenerForTesting(std::function<bool(const QUrl&)> opener);

} // namespace mShellExe

// The link settings of one program.
struct LinkSettings {
    QString forumHost;     // forum at forumHost + "/index.cgi?pbuser=" + forumBoard
    QString forumBoard;
    QString websiteUrl;    // the maker's web site
    QString updateHost;    // asked for the newest version (port 80)
    QString downloadHost;  // download page at downloadHost + kDownloadPath

    // Empty when the link is not configured.
    QString forumUrl() const;
    QString websiteAddress() const;
    QString downloadUrl() const;
};

inline constexpr char kLinksSection[] = "Links";
inline constexpr char kDownloadPath[] = "/quillhaus/prods/downloads/index.html";

// Keys "Forum Host", "Forum Board", "Website", "Update Host", "Download Host"
// of section "Links"; all empty by default.
LinkSettings ReadLinkSettings(const QString& iniPath);

// "http://" in front unless the address names its scheme already.
QString WithScheme(const QString& hostOrUrl);

// Minimises the main window, then opens the address, as the menu links do.
// An empty address gets an information box saying which setting is missing.
void OpenMenuLink(QWidget* mainWindow, const QString& address, const QString& notConfiguredText,
                  Dialogs& dialogs);

inline constexpr char kLinkNotConfiguredTitle[] = "Link not configured..";

} // namespace dv
