/*
 * Runs slash commands typed in chat. DoUserCommand strips the slash, splits the rest into words
 * and passes the upper-cased first word to RunCommand. RunCommand picks one handler, then tries
 * the hidden-word table, then falls back to an unknown-command line. Handlers write to the
 * session's transcript, send messages through the session and reach windows through
 * CommandWindows. Any exception thrown inside a command is caught in DoUserCommand, turned into a
 * number and description, and shown as a red System line.
 */
#include "client/core/UserCommands.h"

#include "client/core/ClientSession.h"
#include "client/core/ClientTexts.h"
#include "client/core/LineText.h"

#include "shared/Messages.h"
#include "shared/Text.h"

#include <cerrno>
#include <exception>
#include <new>
#include <system_error>

namespace dv::client {

using linetext::S;

using namespace msg;
namespace t = text;

namespace {
const QColor kBrown(128, 64, 0);


// The number and description of the failure being handled.
struct Failure {
    int number;
    QString description;
};

// May only be called inside a catch handler, since the bare throw rethrows the exception being
// handled. The catches go from most specific to least: a system_error keeps its code, bad_alloc
// becomes ENOMEM with the standard message, and anything else gets -1.
Failure CurrentFailure()
{
    try {
        throw;
    } catch (const std::system_error& error) {
        return {error.code().value(), QString::fromLocal8Bit(error.what())};
    } catch (const std::bad_alloc&) {
        return {ENOMEM, QString::fromLocal8Bit(std::generic_category().message(ENOMEM).c_str())};
    } catch (const std::exception& error) {
        return {-1, QString::fromLocal8Bit(error.what())};
    } catch (...) {
        return {-1, QStringLiteral("Unknown error")};
    }
}

QString FailureText(const Failure& failure)
{
    // The failure {-1, "Unknown error"} gives "-1: Unknown error.".
    return QString::number(failure.number) + QStringLiteral(": ") + failure.description + QLatin1Char('.');
}

struct HiddenCommand {
    const char* word;
    const char* answer;
    // Held by reference; every entry refers to a namespace-level colour, which lives as long as
    // the table.
    const QColor& colour;
};
// Matched against the already upper-cased command, so the words are written in capitals and the
// first match wins.
const HiddenCommand kHiddenCommands[] = {
    {"DRAT", t::kJokeDrat, kBrown},
    {"BLAST", t::kJokeBlast, colour::kBlack},
    {"QUILLPOKE", t::kJokeMaker, colour::kBlack},
    {"INKLINGS", t::kJokeList, colour::kBlack},
    {"DOODLEDEN", t::kJokeChannel, colour::kBlack},
    {"MORTIMER", t::kJokeName, colour::kBlack},
    {"GOAT", t::kJokeAnimal, colour::kBlack},
};
} // namespace

UserCommands::UserCommands(ClientSession& session, CommandWindows& windows) : m_session(session), m_windows(windows) {}

void UserCommands::DoUserCommand(const QByteArray& line)
{
    // A line of just "/" leaves rest empty and shows the help instead of running anything.
    const QByteArray rest = line.mid(1);
    if (rest.isEmpty()) {
        ShowHelp();
        return;
    }
    // "/me waves hello" gives the words "me", "waves" and "hello", and the command "ME"; a
    // non-empty rest always yields at least one word.
    const Words words = rest.split(' ');
    try {
        RunCommand(words[0].toUpper(), words);
    } catch (...) {
        // Echoes the failed line without its slash, followed by the failure's number and
        // description.
        m_session.chat().AddChatLine(S(t::kSystem),
                                     S(t::kCommandFailed) + S(t::kCommandFailedIn) + FromWire(rest) +
                                         S(t::kCommandFailedWas) + FailureText(CurrentFailure()),
                                     colour::kRed);
    }
}

void UserCommands::RunCommand(const QByteArray& command, const Words& words)
{
    // Comparison is exact on the upper-cased word, so "/Connect" and "/CONNECT" match alike, but
    // the only short forms are CLS, H and ?.
    if (command == "CONNECT")
        Connect(words);
    else if (command == "DISCONNECT")
        Disconnect(words);
    else if (command == "NICK")
        Nick(words);
    else if (command == "ME")
        Me(words);
    else if (command == "QUIT")
        Quit();
    else if (command == "CLEAR" || command == "CLS")
        Clear();
    else if (command == "DEBUG")
        Debug();
    else if (command == "HELP" || command == "H" || command == "?")
        ShowHelp();
    else if (!RunHiddenCommand(command))
        m_session.chat().AddChatLine(S(t::kSystem), S(t::kUnknownCommand), colour::kBlue);
}

QByteArray UserCommands::StringArrayParsTogether(const QList<QByteArray>& words, int firstIndex)
{
    try {
        // Negative indexes are clamped to 0. For the words "me", "waves" and "hello" with
        // firstIndex 1 the result is "waves hello", then cut to its first 256 bytes.
        return words.mid(qMax(firstIndex, 0)).join(' ').left(kMaxJoinedLength);
    } catch (...) {
        m_session.chat().AddChatLine(S(t::kSystem),
                                     S(t::kJoinFailed) + QString::number(words.size() - 1) +
                                         QStringLiteral(". ") + FailureText(CurrentFailure()),
                                     colour::kRed);
        // An empty result lets callers carry on; Me still echoes and sends the empty action.
        return {};
    }
}

// ---- the commands ------------------------------------------------------------------------------

void UserCommands::Connect(const Words& words)
{
    // The current nickname is checked before the argument count, so a blocked name opens the
    // reserved-name window even for a bare /connect.
    if (m_session.nicknameFilter().IsNicknameBlocked(m_session.state().nickname())) {
        m_windows.showReservedNickname();
        return;
    }
    if (words.size() < 2) {
        m_session.chat().AddChatLine(S(t::kSystem), S(t::kConnectSyntax), colour::kBlack);
        return;
    }
    // Unlike the server browser, the pad stays usable while connecting.
    m_session.ConnectToServer(words[1], false);
}

void UserCommands::Disconnect(const Words& words)
{
    if (!m_session.IsConnected()) {
        m_session.chat().AddChatLine(S(t::kSystem), S(t::kAlreadyDisconnected), colour::kRed);
        return;
    }
    // Only the first word of a longer reason travels.
    m_session.SendToServer(Build(c2s::Part, {words.size() > 1 ? words[1] : QByteArray(t::kCommandPartReason)}));
}

void UserCommands::Nick(const Words& words)
{
    if (words.size() < 2) {
        m_session.chat().AddChatLine(S(t::kSystem), S(t::kNickSyntax), colour::kBlack);
        return;
    }
    const QByteArray& nickname = words[1];
    if (m_session.nicknameFilter().IsNicknameBlocked(nickname)) {
        m_session.chat().AddChatLine(S(t::kSystem), S(t::kNickRefused), colour::kBlack);
        return;
    }
    // The profile keeps the whole name; the room sees its first 20 characters.
    m_session.state().SetNickname(nickname);
    m_windows.nicknameChanged();
    // The cut name is the value that is sent, handed to the room and echoed, so all three agree
    // while the profile holds the full name.
    const QByteArray shown = Cut(c2s::NickChg, c2s::field::kText, nickname);
    m_session.SendToServer(Build(c2s::NickChg, {shown}));
    m_session.room().OwnNicknameChanged(shown);
    m_session.chat().AddChatLine(S(t::kSystem), S(t::kNickChanged) + FromWire(shown) + QLatin1Char('.'),
                                 colour::kBlack);
}

void UserCommands::Me(const Words& words)
{
    if (words.size() < 2) {
        m_session.chat().AddChatLine(S(t::kSystem), S(t::kMeSyntax), colour::kBlack);
        return;
    }
    // Joined from word 1 so the action keeps its spaces. The local echo is written before the
    // message is sent.
    const QByteArray action = StringArrayParsTogether(words, 1);
    m_session.chat().AddChatLine(S(t::kSystem),
                                 S(t::kActionPrefix) + FromWire(m_session.state().nickname()) +
                                     QLatin1Char(' ') + FromWire(action),
                                 colour::kBlue);
    m_session.SendToServer(Build(c2s::UserAction, {action}));
}

void UserCommands::Quit()
{
    // The Part goes out only while connected; the main window closes either way.
    if (m_session.IsConnected())
        m_session.SendToServer(Build(c2s::Part, {t::kQuitReason}));
    m_windows.closeMainWindow();
}

void UserCommands::Clear()
{
    // The window's own transcript is cleared. While the chat bar floats that
    // one is out of sight and the bar's lines come back to it on docking, so
    // a clear there has always left no trace; it still does.
    if (!m_session.chat().chatBarFloats())
        m_session.chat().transcript().Clear();
}

void UserCommands::Debug()
{
    // Each value is written as its own black System line. The MOTD length is padded to three
    // digits, so 7 shows as "007]", and the socket state appears as its enum number.
    const bool floats = m_session.chat().chatBarFloats();
    const QString lines[] = {
        S(t::kDebugTitle),
        S(t::kDebugQuitMessage),
        S(t::kDebugChatBar) + (floats ? QStringLiteral("True") : QStringLiteral("False")),
        S(t::kDebugMotdLength) +
            QStringLiteral("%1]").arg(m_session.login().serverMotd().size(), 3, 10, QLatin1Char('0')),
        S(t::kDebugConnected) + QString::number(int(m_session.socketState())),
    };
    for (const QString& line : lines)
        m_session.chat().AddChatLine(S(t::kSystem), line, colour::kBlack);
}

void UserCommands::ShowHelp()
{
    for (const char* line : t::kHelpLines)
        m_session.chat().AddChatLine(S(t::kSystem), S(line), colour::kBlack);
}

bool UserCommands::RunHiddenCommand(const QByteArray& command)
{
    // Returns false on no match so RunCommand can report an unknown command.
    for (const HiddenCommand& hidden : kHiddenCommands) {
        if (command == hidden.word) {
            m_session.chat().AddChatLine(S(t::kSystem), S(hidden.answer), hidden.colour);
            return true;
        }
    }
    return false;
}

} // namespace dv::client
