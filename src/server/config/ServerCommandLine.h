#pragma once
// The server's command line. Doodlevox_Server without options opens the
// operator console and leaves arguments it does not know to Qt (-platform,
// -style, ...); run headless, or as the windowless program, it refuses them.

#include <QString>
#include <QStringList>

#include <optional>

namespace dv {

struct ServerCommandLine {
    enum class Mode { Console, Headless, Help, Version, Error };
    // The program with the console, or the one built without it (always headless).
    enum class Program { WithConsole, Windowless };

    Mode mode = Mode::Console;
    std::optional<quint16> port; // --port N (or --port=N)
    std::optional<quint16> webPort; // --web-port N; 0: no web port
    QString logFile;             // --log FILE, headless only
    QString settingsFile;        // --settings FILE; empty: the usual choice (SettingsFile.h)
    QString error;               // Mode::Error: what was wrong, for standard error

    // argv[0] excluded.
    static ServerCommandLine Parse(const QStringList& arguments, Program program = Program::WithConsole);
};

// "Doodlevox_Server 0.99.305"
QString ServerVersionLine();
QString ServerHelpText(ServerCommandLine::Program program = ServerCommandLine::Program::WithConsole);

} // namespace dv
