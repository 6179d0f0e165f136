#include "server/config/ServerCommandLine.h"

#include "shared/Constants.h"
#include "shared/Version.h"

namespace dv {

ServerCommandLine ServerCommandLine::Parse(const QStringList& arguments)
{
    ServerCommandLine line;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return {Mode::Help, {}};
        if (argument == QLatin1String("--version"))
            return {Mode::Version, {}};
    }
    if (!arguments.contains(QLatin1String("--headless")))
        return line;
    for (const QString& argument : arguments) {
        if (argument != QLatin1String("--headless"))
            return {Mode::Error, QStringLiteral("unknown argument: ") + argument};
    }
    line.mode = Mode::Headless;
    return line;
}

QString ServerVersionLine()
{
    return QStringLiteral("Doodlevox_Server %1.%2.%3")
        .arg(kVersionMajor)
        .arg(kVersionMinor, 2, 10, QLatin1Char('0'))
        .arg(kVersionRevision, 3, 10, QLatin1Char('0'));
}

QString ServerHelpText()
{
    return QStringLiteral(
        "Usage: Doodlevox_Server [--headless]\n"
        "Hosts one Doodlevox room on TCP port %1.\n"
        "\n"
        "Without options the server opens its operator console window.\n"
        "\n"
        "Options:\n"
        "  --headless  run without a window or display: every log entry is one\n"
        "              line on standard output; SIGHUP reloads Server.ini,\n"
        "              SIGINT and SIGTERM tell the players and end the server\n"
        "  --help      show this help and exit\n"
        "  --version   show the version and exit\n"
        "\n"
        "Settings: /etc/doodlevox/Server.ini when present, else Server.ini in the\n"
        "program's Data folder.\n")
        .arg(kGamePort);
}

} // namespace dv
