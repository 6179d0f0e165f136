// The server for hosts: the room without its console, built from Qt Core and
// Qt Network only, so a machine without a display needs no graphics libraries.

#include "server/headless/HeadlessMain.h"

int main(int argc, char** argv)
{
    constexpr auto kProgram = dv::ServerCommandLine::Program::Windowless;
    const dv::ServerCommandLine line = dv::ParseArguments(argc, argv, kProgram);
    if (const std::optional<int> status = dv::AnswerAtOnce(line, kProgram))
        return *status;
    return dv::RunHeadless(argc, argv, line);
}
