/*
 * Tests the chat input's line handling and slash commands against a faked session and transport,
 * checking which lines each typed entry adds to the transcript and which frames go out. The
 * ChatCommands fixture is also the CommandWindows target that UserCommands calls back into. It
 * counts reserved-nickname boxes and window closes, and it can make closing throw. A typed line
 * passes from ChatInput to ChatSender and then to UserCommands. Tests log in through the
 * SessionFixture helpers, feed it server frames and then inspect transport.sent.
 */
#include "client/core/ChatInput.h"
#include "SessionFakes.h"
#include "client/core/UserCommands.h"

#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;
namespace s2c = dv::msg::s2c;

namespace {

// Colour expected for the one hidden command that answers in brown rather than black.
const QColor kBrown(128, 64, 0);

// One transcript line as a test sees it; the defaulted equality lets whole QList<Line> results be
// compared with EXPECT_EQ.
struct Line {
    QString text;
    QColor colour;  // of the message's last character
    bool operator==(const Line&) const = default;
};

// Lets gtest print a Line in failure messages as its quoted text followed by the colour's name.
void PrintTo(const Line& line, std::ostream* out)
{
    *out << '"' << line.text.toStdString() << "\" " << line.colour.name().toStdString();
}

class ChatCommands : public ::testing::Test, public SessionFixture, public CommandWindows {
protected:
    void showReservedNickname() override { ++reservedBoxes; }
    // Throws when windowGone is set, so a test can drive the error path of command handling;
    // otherwise it only counts the close.
    void closeMainWindow() override
    {
        if (windowGone)
            throw std::runtime_error("window is gone");
        ++windowCloses;
    }
    void nicknameChanged() override {}

    // Types a line into the main input and presses Enter; returns the lines
    // it added to the transcript.
    QList<Line> enter(const QString& text)
    {
        Transcript& visible = session.chat().transcript();
        const int before = visible.lineCount();
        // When the document was empty before, the first new line is block 0, so reading starts
        // there instead of at the earlier count.
        const bool wasEmpty = visible.document().isEmpty();
        input.Enter(text);
        QList<Line> added;
        const QTextDocument& document = visible.document();
        // A line that leaves the document empty, such as /clear, added nothing.
        if (document.isEmpty())
            return added;
        for (int i = wasEmpty ? 0 : before; i < visible.lineCount(); ++i) {
            const QTextBlock block = document.findBlockByNumber(i);
            QTextCursor cursor(block);
            // A cursor at the end of a block reports the format of the character before it, so the
            // colour read is the last character's.
            cursor.movePosition(QTextCursor::EndOfBlock);
            added.append({block.text(), cursor.charFormat().foreground().color()});
        }
        return added;
    }
    QList<Frame> sent() const { return transport.sentFrames(); }
    // Keeps only SAY payloads, so repeat-guard tests ignore NICKCHG, PART and other frames sent
    // along the way.
    QList<QByteArray> sentSays() const
    {
        QList<QByteArray> says;
        for (const Frame& frame : sent())
            if (frame.command == "SAY")
                says.append(frame.data);
        return says;
    }
    // Logs in with a user list that holds only this id, named Painter, and ends it with UListEnd.
    // It then clears the sent frames so a test sees only what its own input sends.
    void logInAlone(std::int32_t id)
    {
        logIn(id);
        for (const QByteArray& frame : msg::BuildGroups(s2c::UList, {{QByteArray::number(id), "Painter", "0", "0"}}))
            feed(frame);
        feed(msg::Build(s2c::UListEnd));
        transport.sent.clear();
    }

    // Members are built in declaration order: the sender needs commands and the input needs the
    // sender, so this order must stay.
    UserCommands commands{session, *this};
    ChatSender sender{session, commands};
    ChatInput input{sender};
    int windowCloses = 0;
    int reservedBoxes = 0;
    bool windowGone = false;  // closing the window fails
};

// Builders for expected lines in the three colours the chat code uses here.
Line Black(const QString& text)
{
    return {text, QColor(0, 0, 0)};
}
Line Red(const QString& text)
{
    return {text, QColor(255, 0, 0)};
}
Line Blue(const QString& text)
{
    return {text, QColor(0, 0, 255)};
}

// The line shown instead of sending when the same text is entered a fourth time in a row.
const QString kRefused = "<SYSTEM>: You cannot send the same text more than 3 times in a row.";

// ---- the send rule -------------------------------------------------------------------------------

TEST_F(ChatCommands, RepeatGuard)
{
    // Each case lists the typed lines, the SAY payloads that must go out and how many refusal
    // lines must appear.
    struct Case {
        const char* name;
        QStringList typed;
        QList<QByteArray> says;
        int refusals;
    } cases[] = {
        {"four identical: the fourth is refused", {"hi", "hi", "hi", "hi"}, {"hi", "hi", "hi"}, 1},
        {"a fifth is refused too", {"hi", "hi", "hi", "hi", "hi"}, {"hi", "hi", "hi"}, 2},
        {"a command between still counts", {"hi", "hi", "/nick Ann", "hi", "hi"}, {"hi", "hi", "hi"}, 1},
        {"a different line resets", {"hi", "hi", "hi", "hi", "ho", "hi", "hi"}, {"hi", "hi", "hi", "ho", "hi", "hi"}, 1},
        {"case counts", {"hi", "hi", "hi", "Hi"}, {"hi", "hi", "hi", "Hi"}, 0},
        {"spaces are a line", {"   "}, {"   "}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The repeat state is reset by hand, because the sender is shared by all cases in this
        // test. In "a different line resets", the fourth "hi" is refused and "ho" resets the
        // count, so the two later "hi" lines are sent. In "a command between still counts", the
        // /nick line does not reset the count, so the fourth "hi" is refused.
        sender.lastSentChat.clear();
        sender.repeatCount = 0;
        logIn(100001);
        int refusals = 0;
        for (const QString& line : c.typed) {
            const QList<Line> added = enter(line);
            // A refusal counts only when the entry added exactly one line, the red refusal text.
            if (added == QList<Line>{Red(kRefused)})
                ++refusals;
        }
        EXPECT_EQ(sentSays(), c.says);
        EXPECT_EQ(refusals, c.refusals);
    }
}

// 600 characters typed: the SAY frame carries only the first 512, while lastSentChat keeps all 600
// for the repeat comparison.
TEST_F(ChatCommands, SaysTheFirst512Characters)
{
    logIn(100001);
    enter(QString(600, 'x'));
    EXPECT_EQ(sentSays(), QList<QByteArray>{QByteArray(512, 'x')});
    EXPECT_EQ(sender.lastSentChat, QByteArray(600, 'x'));
}

// Both before login and while still connecting, the same black line appears, no frame is sent and
// the repeat state stays untouched.
TEST_F(ChatCommands, NotConnectedOrStillConnectingSendsNothing)
{
    const QList<Line> notConnected{Black("<SYSTEM>: Cannot send, not connected to a server.")};
    EXPECT_EQ(enter("hello"), notConnected);
    session.ConnectToServer("127.0.0.1");
    EXPECT_EQ(enter("hello"), notConnected);
    EXPECT_TRUE(transport.sent.isEmpty());
    EXPECT_TRUE(sender.lastSentChat.isEmpty());
    EXPECT_EQ(sender.repeatCount, 0);
}

// Enter returns false on an empty line and leaves the recall slot empty. After a line is sent,
// Recall swaps: from "half typ" it returns "first line", and from "first line" it returns "half
// typ" again.
TEST_F(ChatCommands, EmptyLineDoesNothingAndUpRecallsTwice)
{
    logIn(100001);
    EXPECT_FALSE(input.Enter(""));
    EXPECT_TRUE(transport.sent.isEmpty());
    EXPECT_TRUE(input.recallSlot.isEmpty());

    EXPECT_TRUE(input.Enter("first line"));
    EXPECT_EQ(input.Recall("half typ"), "first line");
    EXPECT_EQ(input.Recall("first line"), "half typ");
    EXPECT_EQ(input.recallSlot, "first line");
}

// ---- slash commands ------------------------------------------------------------------------------

QList<Line> HelpLines()
{
    // Expected help text, one black system line per entry; the uneven spacing inside each entry is
    // compared exactly.
    QList<Line> lines;
    for (const char* text : {
             "Currently implemented commands:",
             "  /connect <server>   - Connect to <server> IP address.",
             "  /disconnect [reason] - Disconnect from server.",
             "  /nick <nickname>     - Change your nickname to <nickname>.",
             "  /part [reason]           - Leave room, optionally with [reason].",
             "  /me <action>           - 'perform' an action.",
             "  /clear                        - Clear chat buffer.",
             "  /quit                          - Quit Doodlevox. Doesn't work yet.",
             "  /debug                      - Print debugging info.",
         })
        lines.append(Black(QStringLiteral("<SYSTEM>: ") + QLatin1String(text)));
    return lines;
}

TEST_F(ChatCommands, HelpAndUnknownCommands)
{
    // The command name ignores case; "/", "/?" and "/H" also give help, while "/ ", "/helpme" and
    // the listed /part are answered as unknown in blue. No frame is sent.
    const QList<Line> unknown{Blue("<SYSTEM>: Unknown command - type /help for command list.")};
    struct Case {
        const char* typed;
        QList<Line> lines;
    } cases[] = {
        {"/", HelpLines()},      {"/help", HelpLines()}, {"/H", HelpLines()}, {"/?", HelpLines()},
        {"/ ", unknown},         {"/part", unknown},     {"/part now", unknown}, {"/helpme", unknown},
    };
    logIn(100001);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(enter(c.typed), c.lines);
    }
    EXPECT_TRUE(transport.sent.isEmpty());
}

TEST_F(ChatCommands, NickTakesWordOneWhole)
{
    // The command word ignores case, and only the first word after it is used. With a double space
    // that first word is empty, and it is still accepted and sent. A 26-letter nickname is stored
    // whole in the profile but sent cut to 20, and the confirmation shows the sent form.
    struct Case {
        const char* typed;
        QByteArray profile;
        QByteArray sent;
    } cases[] = {
        {"/NiCk bob", "bob", "bob"},
        {"/nick bob smith", "bob", "bob"},
        {"/nick  bob", "", ""},
        {"/nick abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
    };
    logIn(100001);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        transport.sent.clear();
        EXPECT_EQ(enter(c.typed),
                  QList<Line>{Black("<SYSTEM>: Your nickname has now been changed to " + QString(c.sent) + ".")});
        EXPECT_EQ(session.state().nickname(), c.profile);
        ASSERT_EQ(sent().size(), 1);
        EXPECT_EQ(sent()[0].command, "NICKCHG");
        EXPECT_EQ(sent()[0].data, c.sent);
    }
}

// A reserved nickname is refused with a chat line rather than the box, and a missing argument
// gives the syntax line. Neither changes the nickname or sends anything.
TEST_F(ChatCommands, NickRefusedOrMissing)
{
    logIn(100001);
    EXPECT_EQ(enter("/nick xADMINx"),
              QList<Line>{Black("<SYSTEM>: Sorry, but you cannot use this nickname. Please choose another.")});
    EXPECT_EQ(enter("/nick"), QList<Line>{Black("<SYSTEM>: Syntax is /NICK your_new_nickname. No spaces.")});
    EXPECT_EQ(session.state().nickname(), "Painter");
    EXPECT_TRUE(transport.sent.isEmpty());
    EXPECT_EQ(reservedBoxes, 0);
}

// Offline the admin label is " -". After logging in alone, it shows the nickname set while
// offline. A long nickname shows as its 20-character cut.
TEST_F(ChatCommands, NickOfTheAdminShowsInTheAdminLabel)
{
    enter("/nick Lonely");
    EXPECT_EQ(session.labels().labAdmin, " -");  // offline is nobody's admin
    logInAlone(100001);
    EXPECT_EQ(session.labels().labAdmin, "Lonely");
    enter("/nick abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(session.labels().labAdmin, "abcdefghijklmnopqrst");
}

// Only "going" of the reason is sent, and /DISCONNECT with no reason sends "Quitting". Once the
// session is closed, the command prints a red line and sends nothing.
TEST_F(ChatCommands, DisconnectSendsTheFirstWordOfTheReason)
{
    logIn(100001);
    EXPECT_TRUE(enter("/disconnect going home").isEmpty());
    enter("/DISCONNECT");
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent()[0].command, "PART");
    EXPECT_EQ(sent()[0].data, "going");
    EXPECT_EQ(sent()[1].data, "Quitting");

    session.OnClose();
    transport.sent.clear();
    EXPECT_EQ(enter("/disconnect"), QList<Line>{Red("<SYSTEM>: You are already disconnected.")});
    EXPECT_TRUE(transport.sent.isEmpty());
}

// The action is echoed in blue after the nickname and sent as USERACTION. 150 a's, a space and 149
// b's make 300 characters, which are cut to 256 (150 + 1 + 105) in both the echo and the frame.
TEST_F(ChatCommands, MeShowsAndSendsTheAction)
{
    logIn(100001);
    EXPECT_EQ(enter("/me waves at everyone"), QList<Line>{Blue("<SYSTEM>:  * Painter waves at everyone")});
    EXPECT_EQ(enter("/me"), QList<Line>{Black("<SYSTEM>: Syntax is /ME <action>.")});
    const QString longAction = QString(150, 'a') + ' ' + QString(149, 'b');
    const QByteArray cut = (QString(150, 'a') + ' ' + QString(105, 'b')).toLatin1();
    EXPECT_EQ(enter("/me " + longAction), QList<Line>{Blue("<SYSTEM>:  * Painter " + cut)});
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent()[0].command, "USERACTION");
    EXPECT_EQ(sent()[0].data, "waves at everyone");
    EXPECT_EQ(sent()[1].data, cut);
}

// /connect closes the current transport once, aims at the new host and enters the Connecting
// phase, while the pad control stays set. With no host it only shows the syntax line.
TEST_F(ChatCommands, ConnectStartsAConnectionAndLeavesThePadAlone)
{
    logIn(100001);
    const int closes = transport.closes;
    EXPECT_EQ(enter("/connect other.example"),
              QList<Line>{Black("<SYSTEM>: Connecting to server other.example ...")});
    EXPECT_EQ(transport.closes, closes + 1);
    EXPECT_EQ(transport.remote, "other.example");
    EXPECT_EQ(transport.socketState, SocketState::Connecting);
    EXPECT_EQ(session.phase(), ConnectionPhase::Connecting);
    EXPECT_TRUE(session.controls().picPad);

    EXPECT_EQ(enter("/connect"), QList<Line>{Black("<SYSTEM>: Syntax is /Connect <server_ip>.")});
}

TEST_F(ChatCommands, ConnectWithAReservedNicknameOnlyShowsTheBox)
{
    // With the nickname "un-named", /connect only raises the reserved-nickname box: no line is
    // shown, no remote is set and the phase stays Offline.
    session.state().SetNickname("un-named");
    EXPECT_TRUE(enter("/connect game.example").isEmpty());
    EXPECT_EQ(reservedBoxes, 1);
    EXPECT_TRUE(transport.remote.isEmpty());
    EXPECT_EQ(session.phase(), ConnectionPhase::Offline);
}

TEST_F(ChatCommands, QuitSaysGoodbyeWhenConnected)
{
    // Offline, /quit closes the window without sending. Logged in, it first sends PART with the
    // CLI reason, and the window closes a second time.
    enter("/quit");
    EXPECT_TRUE(transport.sent.isEmpty());
    EXPECT_EQ(windowCloses, 1);
    logIn(100001);
    enter("/QUIT");
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].command, "PART");
    EXPECT_EQ(sent()[0].data, "Quitting (via CLI).");
    EXPECT_EQ(windowCloses, 2);
}

TEST_F(ChatCommands, ClearEmptiesTheTranscript)
{
    // Both /clear and /CLS empty the document. A line added afterwards becomes the only line.
    for (const char* typed : {"/clear", "/CLS"}) {
        session.chat().AddChatLine("System", "something", colour::kBlack);
        enter(typed);
        EXPECT_TRUE(session.chat().transcript().document().isEmpty()) << typed;
    }
    session.chat().AddChatLine("System", "after", colour::kBlack);
    EXPECT_EQ(session.chat().transcript().lineCount(), 1);
}

TEST_F(ChatCommands, ClearWhileTheChatBarFloatsLeavesNoTrace)
{
    session.chat().AddChatLine("System", "before", colour::kBlack);
    session.chat().FloatChatBar();
    session.chat().AddChatLine("System", "floating", colour::kBlack);
    enter("/clear");
    ASSERT_EQ(session.chat().transcript().lineCount(), 2);
    EXPECT_EQ(session.chat().transcript().lineText(1), "<SYSTEM>: floating");
    session.chat().DockChatBar();
    ASSERT_EQ(session.chat().transcript().lineCount(), 2);
    EXPECT_EQ(session.chat().transcript().lineText(0), "<SYSTEM>: before");
}

TEST_F(ChatCommands, DebugRightAfterStartAndInARoom)
{
    const QList<Line> atStart{
        Black("<SYSTEM>: -- DEBUG INFORMATION --"),
        Black("<SYSTEM>: Generic Quit Message\t = [000] False"),
        Black("<SYSTEM>: ChatBar\t\t = False"),
        Black("<SYSTEM>: Server MOTD Length\t = [000]"),
        Black("<SYSTEM>: Connected Status\t = 0"),
    };
    // Before any connection the five debug lines show zero lengths and False.
    EXPECT_EQ(enter("/debug"), atStart);

    // "Welcome!" is 8 characters, hence the [008] MOTD length expected below. Floating the bar
    // turns the ChatBar line to True.
    logIn(100001);  // the message of the day is "Welcome!"
    session.chat().FloatChatBar();
    const QList<Line> lines = enter("/Debug");
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[2], Black("<SYSTEM>: ChatBar\t\t = True"));
    EXPECT_EQ(lines[3], Black("<SYSTEM>: Server MOTD Length\t = [008]"));
    EXPECT_EQ(lines[4], Black("<SYSTEM>: Connected Status\t = 7"));
}

TEST_F(ChatCommands, HiddenCommandsAnswerWithOneLine)
{
    int black = 0;
    int brown = 0;
    // Each of the seven hidden commands, matched regardless of case, answers with one system line
    // and not the unknown-command text. Six are black and one is brown; none sends a frame or
    // closes the window.
    for (const char* typed : {"/drat", "/Blast", "/quillpoke", "/inklings", "/doodleden", "/mortimer", "/GOAT"}) {
        SCOPED_TRACE(typed);
        const QList<Line> lines = enter(typed);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].text.startsWith("<SYSTEM>: "));
        EXPECT_FALSE(lines[0].text.contains("Unknown command"));
        black += lines[0].colour == QColor(0, 0, 0);
        brown += lines[0].colour == kBrown;
    }
    EXPECT_EQ(black, 6);
    EXPECT_EQ(brown, 1);
    EXPECT_TRUE(transport.sent.isEmpty());
    EXPECT_EQ(windowCloses, 0);
}

TEST_F(ChatCommands, AFailingCommandIsReportedAndTheClientGoesOn)
{
    windowGone = true;
    // The exception from closeMainWindow becomes a red line that quotes the command without its
    // slash, error -1 and the exception text. The next command is still handled normally.
    EXPECT_EQ(enter("/quit now"),
              QList<Line>{Red("<SYSTEM>: Error encountered while processing a command in DoUserCommand(). Command "
                              "was 'quit now', error was -1: window is gone.")});
    EXPECT_EQ(enter("/nick Ann"), QList<Line>{Black("<SYSTEM>: Your nickname has now been changed to Ann.")});
}

TEST_F(ChatCommands, StringArrayParsTogether)
{
    // Words are joined with single spaces from the given index, so the empty word yields a double
    // space. Index -1 joins from the start, an index past the end gives an empty result, and a
    // 300-byte result is cut to 256.
    const QList<QByteArray> words{"me", "waves", "", "twice"};
    EXPECT_EQ(commands.StringArrayParsTogether(words, 1), "waves  twice");
    EXPECT_EQ(commands.StringArrayParsTogether(words, -1), "me waves  twice");
    EXPECT_EQ(commands.StringArrayParsTogether(words, 4), "");
    EXPECT_EQ(commands.StringArrayParsTogether({QByteArray(300, 'x')}, 0), QByteArray(256, 'x'));
}

} // namespace
