// The server program: the start-up both shells share lives in ServerHost,
// the console's own steps in ServerProgram, the headless ones in
// HeadlessServer; here the command line picks one.

#include "server/headless/HeadlessServer.h"
#include "server/config/ServerCommandLine.h"
#include "server/ui/ServerProgram.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const dv::ServerCommandLine line = dv::ServerCommandLine::Parse(arguments);

    switch (line.mode) {
    case dv::ServerCommandLine::Mode::Help:
        std::fputs(qPrintable(dv::ServerHelpText()), stdout);
        return 0;
    case dv::ServerCommandLine::Mode::Version:
        std::fputs(qPrintable(dv::ServerVersionLine() + QLatin1Char('\n')), stdout);
        return 0;
    case dv::ServerCommandLine::Mode::Error:
        std::fputs(qPrintable(line.error + QStringLiteral("\nTry Doodlevox_Server --help.\n")), stderr);
        return 2;
    case dv::ServerCommandLine::Mode::Headless: {
        QCoreApplication app(argc, argv);
        dv::HeadlessServer server;
        if (!server.start())
            return 1;
        return app.exec();
    }
    case dv::ServerCommandLine::Mode::Console:
        break;
    }

    QApplication app(argc, argv);
    dv::ServerProgram program;
    if (!program.start())
        return 1;
    return app.exec();
}
