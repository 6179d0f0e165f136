#include "SettingsFile.h"

#include "Ini.h"

namespace dv {

ServerSettings LoadSettings(const QString& iniPath)
{
    // The fixed values come with a fresh record; the texts are read over it
    // in the order the server has always read them.
    ServerSettings settings;
    auto read = [&](const char* key, const QByteArray& fallback) {
        return INI::ReadValue(kSettingsSection, key, fallback, iniPath);
    };
    settings.serverName = read(kKeyServerName, settings.serverName);
    settings.motd = read(kKeyMotd, settings.motd);
    settings.denyMessage = read(kKeyDenyMessage, settings.denyMessage);
    settings.roomPassword = read(kKeyRoomPassword, settings.roomPassword);
    return settings;
}

} // namespace dv
