/*
 * Reads Server.ini into a SettingsRead and answers where that file is, which port and word-list
 * folder it names, and how the random source is seeded. LoadSettings first refuses a file that
 * exists but cannot be read. It then takes the [Information] texts as they are and reads each
 * number of [Limits] and [Game] through a NumbersReader, which keeps the default or clamps to a
 * LimitRange and adds a line to read.adjusted whenever it does. The chosen and system paths live
 * in function-local statics, and the setters change them for the rest of the process.
 */
#include "server/config/SettingsFile.h"

#include "shared/Constants.h"
#include "shared/DataPath.h"
#include "shared/Drawing.h"
#include "shared/Ini.h"
#include "server/core/PeerAddress.h"
#include "server/core/WordChoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>

namespace dv {

namespace {
// A function-local static, so SetSystemConfigDirForTesting changes what every later ServerIniPath
// call sees.
QString& SystemConfigDir()
{
    static QString dir = QString::fromLatin1(kSystemConfigDir);
    return dir;
}

// Empty until SetServerIniPath is given a file; while it is empty, ServerIniPath chooses the file
// itself.
QString& ChosenIniPath()
{
    static QString file;
    return file;
}

// A number of the "Limits" or "Game" section and what it may be. In
// "Limits" 0 sets no limit; a positive value below `smallest` is raised to
// it (a tiny rate would make a wait of centuries), one above `largest`
// lowered to it. Text that is not a number, and negative values, keep the
// default: reading them as 0 would turn a limit off.
struct LimitRange {
    const char* key;
    double smallest;
    double largest;
    bool zeroIsNoLimit = true; // else 0 is held to `smallest` like any small value
};

// Up to ten significant digits, so 0.01 shows as "0.01" and 1000000 as "1000000" rather than in
// exponent form.
QString Shown(double value)
{
    return QString::number(value, 'g', 10);
}

class NumbersReader {
public:
    // The section is read once here; adjusted is the caller's list, and it must outlive the
    // reader.
    NumbersReader(const char* section, const QString& iniPath, QStringList& adjusted)
        : m_name(section), m_section(INI::Section::Read(section, iniPath)), m_adjusted(adjusted)
    {
    }

    double number(const LimitRange& range, double fallback)
    {
        const QByteArray text = m_section.value(range.key, QByteArray()).trimmed();
        // A missing or blank key keeps the default without a log line.
        if (text.isEmpty())
            return fallback;
        bool ok = false;
        const double value = text.toDouble(&ok);
        // For text such as "ten" or "-5", the default is kept and logged.
        if (!ok || !(value >= 0)) { // also NaN
            m_adjusted.append(QStringLiteral("Settings: %1=%2 in [%3] is not a usable value; %4 is used.")
                                  .arg(QLatin1String(range.key), QString::fromLatin1(text),
                                       QLatin1String(m_name), Shown(fallback)));
            return fallback;
        }
        // For example, a rate of 0.001 is raised to kSmallestRate, 0.01, and logged, while a rate
        // of 0 stays 0. An IPv6 prefix of 0 becomes 16, since that range does not treat 0 as no
        // limit.
        const double held =
            value == 0 && range.zeroIsNoLimit ? 0 : std::clamp(value, range.smallest, range.largest);
        if (held != value)
            m_adjusted.append(QStringLiteral("Settings: %1=%2 in [%3] is out of range; %4 is used.")
                                  .arg(QLatin1String(range.key), QString::fromLatin1(text),
                                       QLatin1String(m_name), Shown(held)));
        return held;
    }

    // The raw value, neither trimmed nor checked.
    QByteArray text(const char* key, const QByteArray& fallback) const { return m_section.value(key, fallback); }

private:
    const char* m_name;
    INI::Section m_section;
    QStringList& m_adjusted;
};

// Seconds up to a day; connection counts up to what one process can hold;
// rates from one frame in 100 seconds.
constexpr LimitRange kLoginDeadline{kKeyLoginDeadline, 1, 86400};
constexpr LimitRange kMaxConnectionsRange{kKeyMaxConnections, 1, 1000000};
constexpr LimitRange kPerAddressRange{kKeyMaxConnectionsPerAddress, 1, 1000000};
constexpr LimitRange kIPv6PrefixRange{kKeyIPv6PrefixLength, 16, 128, false};
constexpr double kSmallestRate = 0.01;
// The game: whole seconds and counts.
constexpr LimitRange kRoundTimeRange{kKeyRoundTime, RoundTimes::kMinRoundSeconds, RoundTimes::kMaxRoundSeconds,
                                     false};
constexpr LimitRange kHintsRange{kKeyHints, 0, RoundTimes::kMaxHints, false};
constexpr LimitRange kHintIntervalRange{kKeyHintInterval, RoundTimes::kMinHintIntervalSeconds,
                                        RoundTimes::kMaxHintIntervalSeconds, false};
constexpr LimitRange kWordChoicesRange{kKeyWordChoices, WordChoice::kMinChoices, WordChoice::kMaxChoices, false};
// The range is 0 to 1 but values need not be whole: 0.5 is kept, and below any value other than 0
// counts as on.
constexpr LimitRange kCloseGuessesRange{kKeyCloseGuesses, 0, 1, false};
constexpr double kLargestRate = 1000000;
} // namespace

SettingsRead LoadSettings(const QString& iniPath)
{
    SettingsRead read;
    // A file that is there but cannot be read must not pass for an empty
    // one: that would open the room without its password.
    if (QFileInfo::exists(iniPath)) {
        QFile file(iniPath);
        // The comma operator reads the whole file only to test for a read error; the content is
        // dropped, and the sections are read from the path below.
        if (!file.open(QIODevice::ReadOnly) || (file.readAll(), file.error() != QFile::NoError)) {
            read.error = QStringLiteral("The settings file %1 cannot be read: %2")
                             .arg(QDir::toNativeSeparators(iniPath), file.errorString());
            return read;
        }
    }

    // The fixed values come with a fresh record; the texts are read over it
    // in the order the server has always read them.
    ServerSettings& settings = read.settings;
    const INI::Section information = INI::Section::Read(kSettingsSection, iniPath);
    settings.serverName = information.value(kKeyServerName, settings.serverName);
    settings.motd = information.value(kKeyMotd, settings.motd);
    settings.denyMessage = information.value(kKeyDenyMessage, settings.denyMessage);
    settings.roomPassword = information.value(kKeyRoomPassword, settings.roomPassword);

    NumbersReader limits(kLimitsSection, iniPath, read.adjusted);
    // Both rate and burst treat 0 as no limit; a burst below smallestBurst is raised to it.
    auto pace = [&](const char* rateKey, const char* burstKey, PaceLimit fallback, double smallestBurst = 1) {
        return PaceLimit{limits.number({rateKey, kSmallestRate, kLargestRate}, fallback.rate),
                         limits.number({burstKey, smallestBurst, kLargestRate}, fallback.burst)};
    };
    // The file holds seconds and the record holds milliseconds: the default is divided by 1000 for
    // the fallback and the result multiplied back, so 1.5 gives 1500 ms.
    settings.loginDeadlineMs = int(limits.number(kLoginDeadline, settings.loginDeadlineMs / 1000.0) * 1000);
    // The int casts drop fractions, so 2.9 connections become 2.
    settings.maxConnections = int(limits.number(kMaxConnectionsRange, settings.maxConnections));
    settings.maxConnectionsPerAddress = int(limits.number(kPerAddressRange, settings.maxConnectionsPerAddress));
    // The default list, joined by commas, is the fallback when the key is missing.
    const QByteArray exempt = limits.text(kKeyExemptAddresses, settings.exemptAddresses.join(','));
    settings.exemptAddresses.clear();
    for (const QByteArray& address : exempt.simplified().replace(' ', ',').split(',')) {
        if (address.isEmpty())
            continue;
        // Only entries that AddressRange::Parse accepts are kept; the rest are logged and dropped,
        // and a key that yields none leaves the list empty.
        if (AddressRange::Parse(QString::fromLatin1(address)))
            settings.exemptAddresses.append(address);
        else
            read.adjusted.append(
                QStringLiteral("Settings: \"%1\" in %2 is not an address or a network (such as 127.0.0.0/8); it is "
                               "left out.")
                    .arg(QString::fromLatin1(address), QLatin1String(kKeyExemptAddresses)));
    }
    settings.ipv6PrefixBits = int(limits.number(kIPv6PrefixRange, settings.ipv6PrefixBits));
    settings.connectionPace = pace(kKeyConnectionRate, kKeyConnectionBurst, settings.connectionPace);
    settings.chatPace = pace(kKeyChatRate, kKeyChatBurst, settings.chatPace);
    settings.drawingPace = pace(kKeyDrawingRate, kKeyDrawingBurst, settings.drawingPace);
    // A burst must hold the longest relayed frame.
    settings.drawingBytesPace = pace(kKeyDrawingBytesRate, kKeyDrawingBytesBurst, settings.drawingBytesPace,
                                     double(kLongestRelayedDrawData + 3));
    settings.gamePace = pace(kKeyGameRate, kKeyGameBurst, settings.gamePace);

    NumbersReader game(kGameSection, iniPath, read.adjusted);
    const RoundTimes& times = settings.roundTimes;
    // Round length and hint interval are read in seconds, cut to whole seconds by the casts, and
    // then handed together with the hint count to RoundTimes::Clamped.
    const int roundSeconds = int(game.number(kRoundTimeRange, times.roundMs / 1000.0));
    const int hints = int(game.number(kHintsRange, times.hints));
    const int hintIntervalSeconds = int(game.number(kHintIntervalRange, times.hintIntervalMs / 1000.0));
    settings.roundTimes = RoundTimes::Clamped(roundSeconds, hints, hintIntervalSeconds);
    settings.wordChoices = int(game.number(kWordChoicesRange, settings.wordChoices));
    settings.closeGuesses = game.number(kCloseGuessesRange, settings.closeGuesses ? 1 : 0) != 0;
    return read;
}

QString ServerIniPath()
{
    // --settings wins over everything, even when that file does not exist.
    if (!ChosenIniPath().isEmpty())
        return ChosenIniPath();
    QString system = SystemConfigDir() + QLatin1Char('/') + QLatin1String(kServerIni);
    if (!HasOwnDataDir() && QFileInfo::exists(system))
        return system;
    return DataPath(kServerIni);
}

void SetServerIniPath(const QString& file)
{
    // The path is made absolute when set, so a later change of working folder does not move it; an
    // empty name restores the automatic choice.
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
    // Trimmed, so "8000 " is read as 8000.
    return INI::ReadValue(kHostingSection, kKeyPort, QByteArray(), iniPath).trimmed();
}
} // namespace

std::optional<quint16> ListenPort(const QString& iniPath)
{
    const QByteArray value = PortValue(iniPath);
    // A missing or blank value gives the default port; "0", "70000" or "abc" give nullopt.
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
    // Not trimmed, and decoded with the local 8-bit encoding.
    return folder.isEmpty() ? DataPath(QStringLiteral("Wordlists")) : QString::fromLocal8Bit(folder);
}

std::unique_ptr<RandomSource> StartupRandomSource()
{
    // The seed is the seconds since midnight, 0 to 86399: a start at 13:00:05 seeds with 46805.
    return MakeRandomSource(std::uint32_t(QTime(0, 0).secsTo(QTime::currentTime())));
}

} // namespace dv
