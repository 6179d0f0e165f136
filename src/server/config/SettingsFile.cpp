#include "server/config/SettingsFile.h"

#include "shared/Constants.h"
#include "shared/DataPath.h"
#include "shared/Ini.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

namespace dv {

namespace {
QString& SystemConfigDir()
{
    static QString dir = QString::fromLatin1(kSystemConfigDir);
    return dir;
}

QString& ChosenIniPath()
{
    static QString file;
    return file;
}
} // namespace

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

    // A value that is not a number (or is negative) keeps the default.
    auto number = [&](const char* key, double fallback) {
        bool ok = false;
        const double value = INI::ReadValue(kLimitsSection, key, QByteArray(), iniPath).trimmed().toDouble(&ok);
        return ok && value >= 0 ? value : fallback;
    };
    auto pace = [&](const char* rateKey, const char* burstKey, PaceLimit fallback) {
        return PaceLimit{number(rateKey, fallback.rate), number(burstKey, fallback.burst)};
    };
    settings.loginDeadlineMs = int(number(kKeyLoginDeadline, settings.loginDeadlineMs / 1000.0) * 1000);
    settings.maxConnections = int(number(kKeyMaxConnections, settings.maxConnections));
    settings.maxConnectionsPerAddress =
        int(number(kKeyMaxConnectionsPerAddress, settings.maxConnectionsPerAddress));
    const QByteArray exempt =
        INI::ReadValue(kLimitsSection, kKeyExemptAddresses, settings.exemptAddresses.join(','), iniPath);
    settings.exemptAddresses.clear();
    for (const QByteArray& address : exempt.simplified().replace(' ', ',').split(',')) {
        if (!address.isEmpty())
            settings.exemptAddresses.append(address);
    }
    settings.chatPace = pace(kKeyChatRate, kKeyChatBurst, settings.chatPace);
    settings.drawingPace = pace(kKeyDrawingRate, kKeyDrawingBurst, settings.drawingPace);
    settings.gamePace = pace(kKeyGameRate, kKeyGameBurst, settings.gamePace);
    return settings;
}

QString ServerIniPath()
{
    if (!ChosenIniPath().isEmpty())
        return ChosenIniPath();
    QString system = SystemConfigDir() + QLatin1Char('/') + QLatin1String(kServerIni);
    if (!HasOwnDataDir() && QFileInfo::exists(system))
        return system;
    return DataPath(kServerIni);
}

void SetServerIniPath(const QString& file)
{
    ChosenIniPath() = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
}

QString SettingsFileLine(const QString& iniPath)
{
    return QStringLiteral("Settings read from ") + QDir::toNativeSeparators(iniPath);
}

void SetSystemConfigDirForTesting(const QString& dir)
{
    SystemConfigDir() = dir.isEmpty() ? QString::fromLatin1(kSystemConfigDir) : dir;
}

namespace {
QByteArray PortValue(const QString& iniPath)
{
    return INI::ReadValue(kHostingSection, kKeyPort, QByteArray(), iniPath).trimmed();
}
} // namespace

std::optional<quint16> ListenPort(const QString& iniPath)
{
    const QByteArray value = PortValue(iniPath);
    if (value.isEmpty())
        return kGamePort;
    bool ok = false;
    const uint port = value.toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

QString BadPortText(const QString& iniPath)
{
    return QStringLiteral("%1: \"%2\" in %3 is not a port number (1 to 65535).")
        .arg(QLatin1String(kKeyPort), QString::fromLatin1(PortValue(iniPath)), iniPath);
}

QString WordlistFolder(const QString& iniPath)
{
    const QByteArray folder = INI::ReadValue(kHostingSection, kKeyWordlistFolder, QByteArray(), iniPath);
    return folder.isEmpty() ? DataPath(QStringLiteral("Wordlists")) : QString::fromLocal8Bit(folder);
}

std::unique_ptr<RandomSource> StartupRandomSource()
{
    return MakeRandomSource(std::uint32_t(QTime(0, 0).secsTo(QTime::currentTime())));
}

} // namespace dv
