// The server program with its operator console: the start-up both shells
// share lives in ServerHost, the console's own steps in ServerProgram, the
// headless ones in HeadlessServer; here the command line picks one.

#include "server/headless/HeadlessMain.h"
#include "server/ui/ServerProgram.h"

#include <QApplication>

int main(int argc, char** argv)
{
    constexpr auto kProgram = dv::ServerCommandLine::Program::WithConsole;
    const dv::ServerCommandLine line = dv::ParseArguments(argc, argv, kProgram);
    if (const std::optional<int> status = dv::AnswerAtOnce(line, kProgram))
        return *status;
    if (line.mode == dv::ServerCommandLine::Mode::Headless)
        return dv::RunHeadless(argc, argv, line);

    QApplication app(argc, argv);
    dv::ServerProgram::Options options;
    options.port = line.port;
    options.webPort = line.webPort;
    dv::ServerProgram program(std::move(options));
    if (!program.start())
        return 1;
    return app.exec();
}
