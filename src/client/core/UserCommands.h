#pragma once
// Slash commands: a chat line that begins with "/" is a command to the
// client itself. The line without its "/" is split at every single space
// (two spaces in a row give an empty word); word 0 is the command, in any
// case, the rest are its arguments. Every answer is a "System" line in the
// transcript; a failure inside a command is reported there and the client
// goes on.

#include <QByteArray>
#include <QList>

namespace dv::client {

class ClientSession;
class CommandWindows;

class UserCommands {
public:
    // An action is cut to this many characters.
    static constexpr qsizetype kMaxJoinedLength = 256;

    UserCommands(ClientSession& session, CommandWindows& windows);

    // Runs a typed line whose first character is "/".
    void DoUserCommand(const QByteArray& line);

    // The words from firstIndex (-1 counts as 0) to the last, one space
    // between each, cut to kMaxJoinedLength.
    QByteArray StringArrayParsTogether(const QList<QByteArray>& words, int firstIndex);

private:
    using Words = QList<QByteArray>;
    void RunCommand(const QByteArray& command, const Words& words);
    void Connect(const Words& words);
    void Disconnect(const Words& words);
    void Nick(const Words& words);
    void Me(const Words& words);
    void Quit();
    void Clear();
    void Debug();
    void ShowHelp();
    bool RunHiddenCommand(const QByteArray& command);

    ClientSession& m_session;
    CommandWindows& m_windows;
};

} // namespace dv::client
