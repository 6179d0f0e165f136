/*
 * Turns the server's arguments into a ServerCommandLine and builds the texts printed for --version
 * and --help. Parse makes a first pass that looks only for --help, -h and --version, which win
 * wherever they stand. A second pass then fills in the ports and files and picks the mode, and the
 * first bad value ends parsing at once with Mode::Error and its message. The help text depends on
 * the program: the windowless one lists no --headless option and describes its signals where the
 * console program mentions its window.
 */
#include "server/config/ServerCommandLine.h"

#include "shared/Constants.h"
#include "shared/Version.h"
#include "server/web/WebDefaults.h"

namespace dv {

namespace {
// Every other field keeps its default, so a caller that gets an Error result reads only error.
ServerCommandLine Failed(const QString& error)
{
    ServerCommandLine line;
    line.mode = ServerCommandLine::Mode::Error;
    line.error = error;
    return line;
}

// An option with a value, "--name value" or "--name=value".
struct ValueOption {
    QLatin1String name;
    QString missing; // the error when no value follows
};
} // namespace

ServerCommandLine ServerCommandLine::Parse(const QStringList& arguments, Program program)
{
    // This pass comes first, so "--port abc --help" prints the help rather than the port error,
    // and a "--help" given as the value of --log still asks for help.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return {Mode::Help, {}, {}, {}, {}, {}};
        if (argument == QLatin1String("--version"))
            return {Mode::Version, {}, {}, {}, {}, {}};
    }
    const ValueOption port{QLatin1String("--port"), QStringLiteral("--port needs a port number")};
    const ValueOption webPort{QLatin1String("--web-port"), QStringLiteral("--web-port needs a port number")};
    const ValueOption log{QLatin1String("--log"), QStringLiteral("--log needs a file name")};
    const ValueOption settings{QLatin1String("--settings"), QStringLiteral("--settings needs a file")};
    ServerCommandLine line;
    // The windowless program starts headless; the console program becomes headless only on
    // --headless, which may stand anywhere in the list.
    line.mode = program == Program::Windowless ? Mode::Headless : Mode::Console;
    QStringList unknown;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--headless")) {
            line.mode = Mode::Headless;
            continue;
        }
        const ValueOption* option = nullptr;
        // The name must match exactly or be followed by "=", so "--portx" is an unknown argument
        // rather than a port.
        for (const ValueOption* candidate : {&port, &webPort, &log, &settings})
            if (argument == candidate->name || argument.startsWith(candidate->name + QLatin1Char('=')))
                option = candidate;
        if (!option) {
            unknown << argument;
            continue;
        }
        // Only the "=" form can be longer than the name: "--port=8000" is joined and its value
        // starts after the "="; "--port=" is joined with an empty value.
        const bool joined = argument.size() > option->name.size();
        if (!joined && i + 1 == arguments.size())
            return Failed(option->missing);
        // In the separate form the next argument is taken as the value whatever it looks like, so
        // "--log --headless" names a log file called "--headless".
        const QString value = joined ? argument.mid(option->name.size() + 1) : arguments[++i];
        if (option == &log || option == &settings) {
            if (value.isEmpty())
                return Failed(option->missing);
            (option == &log ? line.logFile : line.settingsFile) = value;
            continue;
        }
        bool ok = false;
        const uint number = value.toUInt(&ok);
        // The web port accepts 0, meaning no web port; the game port below needs 1 to 65535. Both
        // reject text that toUInt cannot read, such as "80a".
        if (option == &webPort) {
            if (!ok || number > 65535)
                return Failed(QStringLiteral("--web-port: \"%1\" is not a port number (0 to 65535)").arg(value));
            line.webPort = quint16(number);
            continue;
        }
        if (!ok || number < 1 || number > 65535)
            return Failed(QStringLiteral("--port: \"%1\" is not a port number (1 to 65535)").arg(value));
        line.port = quint16(number);
    }
    // Unknown arguments are checked only after the whole list, so one that stands before a later
    // --headless still fails. Only the first is named, and in console mode none is reported.
    if (line.mode == Mode::Headless && !unknown.isEmpty())
        return Failed(QStringLiteral("unknown argument: ") + unknown.first());
    if (line.mode == Mode::Console && !line.logFile.isEmpty())
        return Failed(QStringLiteral("--log is for the headless server; the console keeps its logs"));
    return line;
}

// Minor is padded to two digits and revision to three, with zeros: major 1, minor 5 and revision 7
// give "Doodlevox_Server 1.05.007".
QString ServerVersionLine()
{
    return QStringLiteral("Doodlevox_Server %1.%2.%3")
        .arg(kVersionMajor)
        .arg(kVersionMinor, 2, 10, QLatin1Char('0'))
        .arg(kVersionRevision, 3, 10, QLatin1Char('0'));
}

QString ServerHelpText(ServerCommandLine::Program program)
{
    const bool windowless = program == ServerCommandLine::Program::Windowless;
    const QString usage =
        windowless
            ? QStringLiteral("Usage: doodlevox-server [--port N] [--web-port N] [--log FILE] [--settings FILE]\n")
            : QStringLiteral(
                  "Usage: Doodlevox_Server [--headless] [--port N] [--web-port N] [--log FILE] [--settings FILE]\n");
    const QString shell = windowless
        ? QStringLiteral("The server runs without a window or display: every log entry is one\n"
                         "line on standard output; SIGHUP reloads Server.ini, SIGINT and SIGTERM\n"
                         "tell the players and end the server, SIGUSR1 reopens the log file.\n")
        : QStringLiteral("Without --headless the server opens its operator console window.\n");
    const QString headless = windowless
        ? QString()
        : QStringLiteral("  --headless  run without a window or display: every log entry is one\n"
                         "              line on standard output; SIGHUP reloads Server.ini,\n"
                         "              SIGINT and SIGTERM tell the players and end the server,\n"
                         "              SIGUSR1 reopens the log file\n");
    return usage +
           QStringLiteral("Hosts one Doodlevox room on TCP port %1 unless told another; browsers join\n"
                          "the same room through the web port, %2 unless told another.\n\n")
               .arg(kGamePort)
               .arg(kWebPort) +
           shell +
           QStringLiteral("\nOptions:\n") + headless +
           QStringLiteral("  --port N    listen on TCP port N (overrides Port in [Hosting])\n"
                          "  --web-port N\n"
                          "              serve browsers on port N, 0 for none (overrides Port in [Web])\n"
                       "  --log FILE  append the log to FILE instead of standard output\n"
                          "  --settings FILE\n"
                          "              read the settings from FILE\n"
                          "  --help      show this help and exit\n"
                          "  --version   show the version and exit\n"
                          "\n"
                          "Settings: FILE when given; else, for an installed server,\n"
                          "/etc/doodlevox/Server.ini when present; else Server.ini in the program's\n"
                          "own Data folder. The first log line names the file read.\n");
}

} // namespace dv
