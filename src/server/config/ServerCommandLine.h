#pragma once
// The server's command line. Without options it opens the operator console;
// arguments it does not know are left to Qt's own (-platform, -style, ...).

#include <QString>
#include <QStringList>

namespace dv {

struct ServerCommandLine {
    enum class Mode { Console, Headless, Help, Version, Error };
    Mode mode = Mode::Console;
    QString error; // Mode::Error: what was wrong, for standard error

    // argv[0] excluded. --headless takes no other argument.
    static ServerCommandLine Parse(const QStringList& arguments);
};

// "Doodlevox_Server 0.99.305"
QString ServerVersionLine();
QString ServerHelpText();

} // namespace dv
