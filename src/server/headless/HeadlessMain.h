#pragma once
// What both server programs do with their command line short of opening the
// console: answer --help, --version and mistakes at once, or run the room
// headless under a QCoreApplication.

#include "server/config/ServerCommandLine.h"

#include <optional>

namespace dv {

// The program's arguments (argv[0] left out), parsed.
ServerCommandLine ParseArguments(int argc, char** argv, ServerCommandLine::Program program);

// The exit status when the line asked for help or the version or was wrong
// (the answer went to standard output or standard error); otherwise nothing.
std::optional<int> AnswerAtOnce(const ServerCommandLine& line, ServerCommandLine::Program program);

// The headless server until it ends: its exit status.
int RunHeadless(int argc, char** argv, const ServerCommandLine& line);

} // namespace dv
