#pragma once
// Server.ini: read at start-up and by "Reload Settings", never written.

#include "ServerSettings.h"
#include "mShellExe.h"

#include <QString>

namespace dv {

// The "Information" section over the program's defaults; a missing file or
// key keeps the default, values are cut to 254 characters.
ServerSettings LoadSettings(const QString& iniPath);

inline constexpr char kServerIni[] = "Server.ini";

} // namespace dv
