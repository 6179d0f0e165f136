/*
 * Turns argv into a ServerCommandLine, answers help, version and errors directly on the standard
 * streams, and otherwise runs the headless server inside a QCoreApplication event loop. Parsing
 * must come first, because it also fixes which settings file every later read uses.
 */
#include "server/headless/HeadlessMain.h"

#include "server/config/SettingsFile.h"
#include "server/headless/HeadlessServer.h"

#include <QCoreApplication>
#include <cstdio>

namespace dv {

ServerCommandLine ParseArguments(int argc, char** argv, ServerCommandLine::Program program)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    ServerCommandLine line = ServerCommandLine::Parse(arguments, program);
    SetServerIniPath(line.settingsFile); // --settings: the file every read of the settings uses
    return line;
}

std::optional<int> AnswerAtOnce(const ServerCommandLine& line, ServerCommandLine::Program program)
{
    switch (line.mode) {
    case ServerCommandLine::Mode::Help:
        // Help and version print and end with status 0.
        std::fputs(qPrintable(ServerHelpText(program)), stdout);
        return 0;
    case ServerCommandLine::Mode::Version:
        std::fputs(qPrintable(ServerVersionLine() + QLatin1Char('\n')), stdout);
        return 0;
    case ServerCommandLine::Mode::Error: {
        const char* name =
            program == ServerCommandLine::Program::Windowless ? "doodlevox-server" : "Doodlevox_Server";
        // A parse error ends with status 2 after naming the executable to try with --help.
        std::fprintf(stderr, "%s\nTry %s --help.\n", qPrintable(line.error), name);
        return 2;
    }
    case ServerCommandLine::Mode::Console:
    case ServerCommandLine::Mode::Headless:
        // Console and headless modes give no status, leaving the caller to start one.
        break;
    }
    return std::nullopt;
}

int RunHeadless(int argc, char** argv, const ServerCommandLine& line)
{
    // The application exists before the server, so the server's objects and sockets have an event
    // loop to join.
    QCoreApplication app(argc, argv);
    HeadlessServer::Options options;
    options.host.port = line.port;
    options.host.webPort = line.webPort;
    options.logFile = line.logFile;
    HeadlessServer server(std::move(options));
    if (!server.start())
        return 1;
    return app.exec();
}

} // namespace dv
