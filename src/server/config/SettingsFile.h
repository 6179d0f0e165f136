#pragma once
// Server.ini: read at start-up and by "Reload Settings" (or SIGHUP when the
// server runs headless), never written. ServerHost starts both shells from
// here: the settings file, the word-list folder and the seeded random source.

#include "server/core/ServerSettings.h"
#include "shared/Timer.h"

#include <QString>
#include <memory>

namespace dv {

// The "Information" and "Limits" sections over the program's defaults; a
// missing file or key keeps the default, values are cut to 254 characters.
ServerSettings LoadSettings(const QString& iniPath);

inline constexpr char kServerIni[] = "Server.ini";
inline constexpr char kSettingsReloaded[] = "Server details and settings reloaded.";
// An installed server's settings; the package ships Server.ini there.
inline constexpr char kSystemConfigDir[] = "/etc/doodlevox";

// Server.ini in the system configuration folder when one is there, otherwise
// the one in the Data folder beside the program.
QString ServerIniPath();
// Replaces kSystemConfigDir for tests (empty restores it).
void SetSystemConfigDirForTesting(const QString& dir);

QString WordlistFolder();

// The words drawn are seeded with the seconds since midnight.
std::unique_ptr<RandomSource> StartupRandomSource();

} // namespace dv
