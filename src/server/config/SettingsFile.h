#pragma once
// Server.ini: read at start-up and by "Reload Settings" (or SIGHUP when the
// server runs headless), never written. ServerHost starts both shells from
// here: the settings file, the word-list folder and the seeded random source.

#include "server/core/ServerSettings.h"
#include "shared/Timer.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace dv {

// What reading Server.ini gave.
struct SettingsRead {
    ServerSettings settings;
    // One log line per value that was out of its range (clamped) or could
    // not be used (the default kept), naming the key and the value.
    QStringList adjusted;
    // The file is there but could not be read: the settings above are only
    // the defaults and must not be used.
    std::optional<QString> error;
};

// The "Information", "Limits" and "Game" sections over the program's
// defaults; a missing file or key keeps the default, values are cut to 254
// characters.
// Numbers are held to their ranges (see kLimitRanges in SettingsFile.cpp).
SettingsRead LoadSettings(const QString& iniPath);

inline constexpr char kServerIni[] = "Server.ini";
inline constexpr char kSettingsTitle[] = "Server settings";
inline constexpr char kSettingsReloaded[] = "Server details and settings reloaded.";
// An installed server's settings; the package ships Server.ini there.
inline constexpr char kSystemConfigDir[] = "/etc/doodlevox";

// The settings file the server reads: the one named on the command line
// (--settings FILE) when there is one; else, for an installed program, the
// system's Server.ini when it is there; else the one in the program's Data
// folder. A copy of the server run from its own folder (a build, an unpacked
// archive, a test) reads only its own Data folder, never the system's.
QString ServerIniPath();
// --settings FILE: this file, whatever else is there (empty: choose as above).
void SetServerIniPath(const QString& file);
// Replaces kSystemConfigDir for tests (empty restores it).
void SetSystemConfigDirForTesting(const QString& dir);
// The first log line of a server names the settings file it read.
QString SettingsFileLine(const QString& iniPath);

// Section [Hosting]: what only the program around the core reads, once at
// start-up (a reload keeps the listener and the word lists it started with).
inline constexpr char kHostingSection[] = "Hosting";
inline constexpr char kKeyPort[] = "Port";
inline constexpr char kKeyWordlistFolder[] = "Wordlist Folder";

// The TCP port to listen on: [Hosting] Port, or kGamePort when the key is
// missing or empty. std::nullopt when the value is not a port number (1 to
// 65535): a second room must never fall back silently onto the first's port.
std::optional<quint16> ListenPort(const QString& iniPath);
// "Port: \"70000\" in /etc/doodlevox/a.ini is not a port number (1 to 65535)."
QString BadPortText(const QString& iniPath);

// [Hosting] Wordlist Folder when set (several rooms on one host may each play
// their own lists), else the Data folder's Wordlists.
QString WordlistFolder(const QString& iniPath);

// The words drawn are seeded with the seconds since midnight.
std::unique_ptr<RandomSource> StartupRandomSource();

} // namespace dv
