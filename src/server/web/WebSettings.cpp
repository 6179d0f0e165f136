/*
 * Reads the "Web" section of the ini file into WebPortSettings: the port (unless one is given),
 * the allowed origins and the proxy addresses. It also builds the error text for a port value that
 * cannot be used.
 */
#include "server/web/WebSettings.h"

#include "shared/Ini.h"

#include <QRegularExpression>

namespace dv::web {

namespace {
constexpr char kWebSection[] = "Web";

QStringList Items(const QByteArray& value)
{
    // Commas and whitespace both separate items, and runs of them count as one, so "a, b  c" gives
    // three items.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return QString::fromLatin1(value).split(separators, Qt::SkipEmptyParts);
}

QByteArray PortValue(const INI::Section& section)
{
    // When the file has no Port, the default is used as text.
    return section.value("Port", QByteArray::number(kWebPort)).trimmed();
}
} // namespace

std::optional<WebPortSettings> LoadWebSettings(const QString& iniPath, std::optional<quint16> port)
{
    const INI::Section section = INI::Section::Read(kWebSection, iniPath);
    WebPortSettings settings;
    if (!port) {
        bool ok = false;
        const uint number = PortValue(section).toUInt(&ok);
        // toUInt fails on text that is not a non-negative number; 70000 parses but fails the range
        // check, and 0 is taken.
        if (!ok || number > 65535)
            return std::nullopt;
        port = quint16(number);
    }
    settings.port = *port;
    settings.allowedOrigins = Items(section.value("Allowed Origins", {}));
    for (const QString& item : Items(section.value("Trusted Proxies", {}))) {
        const QHostAddress address(item);
        // Entries that do not parse as addresses are skipped without any error.
        if (!address.isNull())
            settings.trustedProxies.append(address);
    }
    return settings;
}

QString BadWebPortText(const QString& iniPath)
{
    // The file is read again so that the bad value is quoted as it stands.
    return QStringLiteral("Port in [%1]: \"%2\" in %3 is not a port number (0 to 65535, 0 for none).")
        .arg(QLatin1String(kWebSection),
             QString::fromLatin1(PortValue(INI::Section::Read(kWebSection, iniPath))), iniPath);
}

} // namespace dv::web
