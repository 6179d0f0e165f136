// Connection slots, login, dispatch rules and the operator's actions, in
// virtual time through the recording effects.

#include "RecordingEffects.h"

#include <QRegularExpression>

#include "shared/Messages.h"
#include "shared/Version.h"

using namespace dv;
using namespace dv::test;
using Frames = std::vector<std::string>;

namespace {

// Exercises the server core through the test fixture, driving connection slots, the login
// sequence, command dispatch, keep-alive timing and the operator's controls in virtual time, and
// checking the frames, console rows and log lines that the recording effects capture. Each test
// builds players with connect() or join(), feeds data with send(), sendFields() or arrive(), and
// reads back what each slot received with frames(), which appears to drain what it returns, since
// repeated calls are used to clear it. Slot numbers start at 1 and are reused once freed, while
// connection ids start at 100000 and keep rising. The clock only moves when a test advances it, so
// the 20 s ping and 5 s answer window are checked to the millisecond.
class Sessions : public CoreTest {};

TEST_F(Sessions, FirstConnectionTakesSlotOneWithTheFirstIdAndARow)
{
    // The first connection takes slot 1 and id 100000, and its console row is keyed "id" plus that
    // id, which is how later tests find rows.
    const int slot = connect();
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(idOf(1), 100000);
    const ConsoleRow* row = fx.row(QStringLiteral("id100000"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text, QStringLiteral("#001"));
    EXPECT_EQ(row->slot, 1);
    EXPECT_EQ(row->ipAddress, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(row->name, QStringLiteral("Unknown User"));
    EXPECT_EQ(row->status, QStringLiteral("Connecting..."));
    EXPECT_EQ(row->bytesReceived, 0);
    EXPECT_EQ(fx.connectionCount, 1);
    EXPECT_EQ(core->connectionCount(), 1);
}

TEST_F(Sessions, AFreedMiddleSlotIsReusedWithANewIdAndRowsAreFoundByKey)
{
    // Slots 1, 2 and 3 take ids 100000, 100001 and 100002; after bob's slot 2 is freed, dan reuses
    // slot 2 but gets id 100003, because ids are not reused.
    const int a = join("ann");
    const int b = join("bob");
    const int c = join("cid");
    ASSERT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
    send(b, "PART", "bye");
    EXPECT_FALSE(isOpen(2));
    const int d = join("dan");
    EXPECT_EQ(d, 2);
    EXPECT_EQ(idOf(2), 100003);
    EXPECT_EQ(fx.rows.last().key, QStringLiteral("id100003"));
    EXPECT_EQ(fx.rows.last().text, QStringLiteral("#002"));

    // User information, bytes and kicks reach the right slots.
    send(a, "USERINFO", "100003");
    // The reply carries dan's profile fields joined by '|', which shows that the lookup went by id
    // 100003 to slot 2 and not by slot number.
    EXPECT_EQ(frames(a), Frames{"USERINFO dan|25|Male|Here|http://x|Hi"});
    EXPECT_EQ(fx.row(QStringLiteral("id100000"))->status, QStringLiteral("Requested UserInfo for: dan"));
    const std::int64_t before = fx.row(QStringLiteral("id100002"))->bytesReceived;
    send(c, "NOP", "-");
    // The NOP frame adds 6 bytes to cid's row, keyed id100002, and to no other row, so byte counts
    // follow the slot that sent the data.
    EXPECT_EQ(fx.row(QStringLiteral("id100002"))->bytesReceived, before + 6);
    core->kickUser(100002, "enough");
    // The operator's kick marks slot 3, which holds id 100002, as refused, while dan in slot 2
    // stays logged in, so the kick found its target by id.
    EXPECT_EQ(core->slotTable()[3].session.loginState, kRefused);
    EXPECT_EQ(core->slotTable()[2].session.loginState, kLoggedIn);
}

TEST_F(Sessions, GreetingVersions)
{
    struct Case {
        QByteArray data;
        std::int16_t state;
        std::string reply;
    };
    // Greetings of 099305 and 099304 are accepted and 099303 is not, so the OLDVERSION reply names
    // 99304 as the lowest accepted version; empty and non-numeric greetings get the same refusal.
    const Case cases[] = {
        {"099305", kGreeted, "DOODLEVOX_SERVER 099"}, {"099304", kGreeted, "DOODLEVOX_SERVER 099"},
        {"099303", kRefused, "OLDVERSION 99304"},     {"", kRefused, "OLDVERSION 99304"},
        {"abc", kRefused, "OLDVERSION 99304"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString());
        const int slot = connect();
        send(slot, kClientGreeting, c.data);
        EXPECT_EQ(core->slotTable()[slot].session.loginState, c.state);
        EXPECT_EQ(frames(slot), Frames{c.reply});
        // A refusal leaves the slot open, so the loop closes it with peerClosed(), which lets each
        // case start again on a free slot.
        EXPECT_TRUE(isOpen(slot)); // a refused client closes by itself
        core->peerClosed(slot);
    }
    // The log shows the accepted version without its leading zero, while the decline line quotes
    // the refused text exactly as it was sent.
    EXPECT_EQ(fx.logTexts(LogKind::Connections).filter(QStringLiteral("Doodlevox client (v")).first(),
              QStringLiteral("Doodlevox client (v99305) connected, from IP address: 10.0.0.1"));
    EXPECT_TRUE(
        fx.logTexts(LogKind::Connections)
            .contains(QStringLiteral(
                "A Doodlevox client was declined connection because it was an earlier version: 099303.")));
}

TEST_F(Sessions, FullLoginAnnouncesTheNewcomerToTheOthers)
{
    // ann is logged in before bob starts, so ann can receive bob's JOIN and the user list can show
    // both of them.
    const int first = join("ann", 1);
    const int slot = connect();
    send(slot, kClientGreeting, "099305");
    EXPECT_EQ(fx.row(RowKey(idOf(slot)))->status, QStringLiteral("Connected, waiting for login info..."));
    sendFields(slot, "USER", {"bob", "0", "25", "Male", "Town", "http://b", "Quote"});
    EXPECT_EQ(fx.row(RowKey(idOf(slot)))->name, QStringLiteral("bob"));
    EXPECT_EQ(fx.row(RowKey(idOf(slot)))->status, QStringLiteral("Awaiting password..."));
    send(slot, "PASS", "<none>");
    EXPECT_EQ(fx.row(RowKey(idOf(slot)))->status, QStringLiteral("Awaiting UserList request..."));
    // ann hears about bob as soon as bob's PASS is accepted, before bob has asked for the user
    // list.
    EXPECT_EQ(frames(first), Frames{"JOIN 100001|bob|0"});
    send(slot, "ULISTREQ", "-");
    // frames(slot) returns everything bob has received since the greeting: the version reply,
    // USEROK, PASSOK, the offer, the ULIST page and ULISTEND.
    Frames got = frames(slot);
    // Right after "PASSOK" the offer, with a token of 32 hexadecimal digits
    // new for each connection and what the settings offer of the game; a
    // client of the original protocol ignores it.
    ASSERT_GE(got.size(), 4u);
    EXPECT_TRUE(QRegularExpression("^EXTOFFER rejoin=[0-9a-f]{32}\\^choose=3\\^close\\^times=80,3$")
                    .match(QString::fromStdString(got[3]))
                    .hasMatch())
        << got[3];
    EXPECT_NE(got[3], "EXTOFFER rejoin=" + core->slotTable()[first].session.rejoinToken.toStdString());
    // With the offer removed, the remaining frames can be compared exactly; the offer's position
    // at index 3 places it right after PASSOK.
    got.erase(got.begin() + 3);
    EXPECT_EQ(got, (Frames{"DOODLEVOX_SERVER 099", "USEROK 100001",
                           "PASSOK Doodlevox Server v0.99, enjoy your stay.|Doodlevox Server!|-|1|10",
                           "ULIST 100000|ann|1|0|100001|bob|0|0", "ULISTEND "}));
    EXPECT_EQ(fx.row(RowKey(idOf(slot)))->status, QStringLiteral("The login sequence was successful."));
}

TEST_F(Sessions, AShortUserRecordStoresWhatItHasAndGetsNoReply)
{
    const int slot = connect();
    send(slot, kClientGreeting, "099305");
    frames(slot);
    sendFields(slot, "USER", {"bob", "1", "30"});
    const ConnectionSlot& s = core->slotTable()[slot];
    // A USER record with only three fields still moves the state to kUserReceived and keeps the
    // nickname and age, but without the full record no USEROK is sent.
    EXPECT_EQ(s.session.loginState, kUserReceived);
    EXPECT_EQ(s.profile.nickname, "bob");
    EXPECT_EQ(s.profile.age, 30);
    EXPECT_TRUE(frames(slot).empty());
}

TEST_F(Sessions, RoomPassword)
{
    ServerSettings settings = Unlimited();
    settings.roomPassword = "secret";
    restart(settings);
    // Each attempt runs the greeting and a full USER record, drops those replies with frames(),
    // and returns the slot after PASS, so the caller sees only what PASS caused.
    auto attempt = [&](const QByteArray& password) {
        const int slot = connect();
        send(slot, kClientGreeting, "099305");
        sendFields(slot, "USER", {"bob", "0", "25", "Male", "", "", ""});
        frames(slot);
        send(slot, "PASS", password);
        return slot;
    };
    // A wrong password closes the connection without any reply frame.
    const int wrong = attempt("<none>");
    EXPECT_FALSE(isOpen(wrong));
    EXPECT_TRUE(frames(wrong).empty());
    // No log line may repeat the configured room password.
    for (const LogEntry& entry : fx.logs)
        EXPECT_FALSE(entry.text.contains(QStringLiteral("secret")));
    const int right = attempt("secret");
    EXPECT_EQ(core->slotTable()[right].session.loginState, kLoggedIn);

    restart(Unlimited()); // no password: anything goes
    // After a restart with settings that have no room password, any PASS text logs the player in.
    EXPECT_EQ(core->slotTable()[attempt("whatever")].session.loginState, kLoggedIn);
}

TEST_F(Sessions, RepeatedGreetingGetsTheBareGoodbyeAndCloses)
{
    const int watcher = join("ann");
    const int slot = connect();
    send(slot, kClientGreeting, "099305");
    frames(slot);
    // A second greeting on a connection that is already greeted is treated as a foreign client: it
    // gets the raw goodbye text rather than a framed reply, and it is closed.
    send(slot, kClientGreeting, "099305");
    EXPECT_EQ(frames(slot), Frames{"raw:You are not a Doodlevox client. Goodbye."});
    EXPECT_FALSE(isOpen(slot));
    EXPECT_TRUE(
        fx.logTexts(LogKind::Connections)
            .contains(QStringLiteral("A non-Doodlevox client attempted a connection. The connection was "
                                     "forced closed by Doodlevox Server.")));
    // Although bob never logged in, the logged-in watcher is still told that slot's id left, with
    // the generic close reason.
    EXPECT_EQ(frames(watcher), Frames{"PART 100001|Server closed connection"});
}

TEST_F(Sessions, CommandsOutOfTurnCloseTheConnectionButKeepAliveAndUnknownDoNot)
{
    struct Case {
        const char* command;
        const char* data;
        bool closes;
    };
    // Before login, each command that needs a session closes the connection. PONG, NOP, unknown
    // words and the lower-case "say" leave it open, so command words are matched case-sensitively
    // and unknown ones are only logged.
    const Case beforeLogin[] = {
        {"PASS", "<none>", true},     {"SAY", "hi", true},      {"USERINFO", "100000", true},
        {"KICK", "1\x03r", true},     {"SKIPWORD", "-", true},  {"NICK", "x", true},
        {"ULISTREQ", "-", true},      {"STARTGAME", "a", true}, {"CL", "-", true},
        {"PONG", "-", false},         {"NOP", "-", false},      {"WHATEVER", "x", false},
        {"say", "lower case", false},
    };
    for (const Case& c : beforeLogin) {
        SCOPED_TRACE(c.command);
        const int slot = connect();
        send(slot, c.command, c.data);
        EXPECT_EQ(isOpen(slot), !c.closes);
        EXPECT_TRUE(frames(slot).empty());
        // Each case frees its slot so the next one connects into the same slot.
        core->peerClosed(slot);
    }
    // "USER" twice, and "NICK" even when logged in.
    const int slot = join("ann");
    // A second USER after login closes the connection, and so does NICK even for a logged-in
    // player.
    sendFields(slot, "USER", {"x", "0", "1", "M", "", "", ""});
    EXPECT_FALSE(isOpen(slot));
    const int other = join("bob");
    send(other, "NICK", "x");
    EXPECT_FALSE(isOpen(other));
}

TEST_F(Sessions, UnknownDataIsLoggedWithTheNicknameAndTheFrame)
{
    const int slot = join("ann");
    // This arrival holds two frames, the unknown HELLO frame and then an empty frame made by the
    // second terminator, so two log lines are expected.
    arrive(slot, "HELLO\x02"
                 "a\x03"
                 "b\x01\x01");
    const QStringList log = fx.logTexts(LogKind::Connections);
    // Control bytes inside the frame are logged as <2> and <3>, and the frame's terminator is not
    // shown.
    EXPECT_EQ(log.at(log.size() - 2),
              QStringLiteral("Client (ann) has sent unknown data. Data follows: HELLO<2>a<3>b"));
    EXPECT_EQ(log.last(), QStringLiteral("Client (ann) has sent unknown data. Data follows: "));
    EXPECT_EQ(fx.logs.last().icon, LogIcon::Error);
    // Unknown data is logged with the error icon but does not close the connection.
    EXPECT_TRUE(isOpen(slot));
}

TEST_F(Sessions, PeerTextInLogAndStatusLinesIsCut)
{
    // A huge nickname is stored whole, but no line it appears in may grow with
    // it: one-byte frames must not make hundred-kilobyte log entries.
    const QByteArray huge(60000, 'n');
    // Peer text in log and status lines is cut to 512 characters followed by an ellipsis (U+2026),
    // while the stored profile keeps all 60000 bytes.
    const QString shownHuge = QString(512, QLatin1Char('n')) + QChar(0x2026);
    const int slot = connect();
    send(slot, kClientGreeting, VersionText());
    sendFields(slot, "USER", {huge, "0", "25", "Male", "Here", "http://x", "Hi"});
    send(slot, "PASS", msg::c2s::kNoPassword);
    EXPECT_EQ(core->slotTable()[slot].profile.nickname, huge);
    EXPECT_EQ(fx.row(RowKey(idOf(slot)))->name, shownHuge);
    // Three lone terminators arrive as three empty unknown frames, each logged with the cut
    // nickname.
    for (int i = 0; i < 3; ++i)
        arrive(slot, "\x01");
    // A frame of 3000 separator bytes would become a long unknown-data line, so it is also subject
    // to the cut.
    arrive(slot, QByteArray(3000, '\x02') + '\x01');
    send(slot, "SAY", QByteArray(5000, 's'));
    const int other = join("bob");
    send(other, "USERINFO", id(slot));
    EXPECT_EQ(fx.row(RowKey(idOf(other)))->status, QStringLiteral("Requested UserInfo for: ") + shownHuge);
    const int late = connect();
    // A 9000-digit greeting is refused, and its decline line quotes only the first 512 digits.
    send(late, kClientGreeting, QByteArray(9000, '0'));

    QStringList lines = fx.logTexts(LogKind::Connections) + fx.logTexts(LogKind::Chat);
    EXPECT_TRUE(lines.contains(QStringLiteral("Client (") + shownHuge +
                               QStringLiteral(") has sent unknown data. Data follows: ")));
    EXPECT_TRUE(lines.contains(shownHuge + QStringLiteral(": ") + QString(512, QLatin1Char('s')) + QChar(0x2026)));
    EXPECT_TRUE(lines.contains(QStringLiteral(
                                   "A Doodlevox client was declined connection because it was an earlier version: ") +
                               QString(512, QLatin1Char('0')) + QChar(0x2026) + QLatin1Char('.')));
    const int admin = join("cid");
    send(slot, "PART", "-");
    // Once the huge-name player and bob have left, cid is the only player, which is the one case
    // in which ADMIN is granted.
    send(other, "PART", "-"); // cid is alone and may claim the room
    send(admin, "ADMIN", "cid");
    const int victim = join("dan");
    // A kick reason of 8000 bytes shows up in the close line cut to 512 characters.
    sendFields(admin, "KICK", {id(victim), QByteArray(8000, 'r')});
    lines = fx.logTexts(LogKind::Connections) + fx.logTexts(LogKind::Chat);
    EXPECT_TRUE(lines.contains(QStringLiteral("dan's (dan) connection has been closed: ") +
                               QString(512, QLatin1Char('r')) + QChar(0x2026) + QLatin1Char('.')));
    // The bound 4 * 513 + 200 = 2252 leaves room for four cut pieces of 512 characters plus the
    // ellipsis, and 200 characters of fixed wording.
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 4 * 513 + 200) << line.left(80).toStdString();
}

TEST_F(Sessions, BlankDataIsDroppedWhereTheTableSaysSo)
{
    const int a = join("ann");
    const int b = join("bob");
    // For each listed command, empty data and data made only of line breaks are dropped silently:
    // the sender stays open and neither player receives anything.
    for (const char* command :
         {"SAY", "USERACTION", "AWAY", "PART", "ADMIN", "STARTGAME", "FH", "CL", "CU"}) {
        for (const char* blank : {"", "\r\n", "\r\n\r\n"}) {
            SCOPED_TRACE(std::string(command) + " [" + blank + "]");
            send(a, command, blank);
            EXPECT_TRUE(isOpen(a));
            EXPECT_TRUE(frames(a).empty());
            EXPECT_TRUE(frames(b).empty());
        }
    }
    // "NICKCHG" is relayed even when empty.
    send(a, "NICKCHG", "");
    // NICKCHG is exempt from the blank drop: the empty name is relayed and stored.
    EXPECT_EQ(frames(b), Frames{"NICKCHG 100000|"});
    EXPECT_EQ(core->slotTable()[a].profile.nickname, "");
}

TEST_F(Sessions, RelaysWithTheirCutsAndRecipients)
{
    const int a = join("ann");
    const int b = join("bob");
    const QByteArray longText(600, 'x');
    const std::string cut512 = std::string(512, 'x');
    struct Case {
        QByteArray command;
        QByteArray data;
        std::string relayed;
        bool toSender;
    };
    // Each case gives the relayed frame and whether the sender gets its own copy. SAY is cut to
    // 512 characters, NICKCHG to 20, and NEWINFO is relayed as INFOCHG cut to 60. CL is relayed
    // without the sender's id, CU always carries "-", FH keeps four fields and SP drops its third.
    const Case cases[] = {
        {"SAY", longText, "SAY 100000|" + cut512, true},
        {"USERACTION", "waves", "USERACTION 100000|waves", false},
        {"AWAY", "1", "AWAY 100000|1", false},
        {"NICKCHG", QByteArray(40, 'n'), "NICKCHG 100000|" + std::string(20, 'n'), true},
        {"NEWINFO", QByteArray(70, 'i'), "INFOCHG 100000|" + std::string(60, 'i'), true},
        {"CL", "-", "CL -", true},
        {"CU", "anything", "CU 100000|-", false},
        {"UN", "-", "UN 100000|-", false},
        {"FH",
         "1\x03"
         "2\x03"
         "3\x03"
         "4",
         "FH 100000|1|2|3|4", false},
        {"SP",
         "5\x03"
         "6\x03"
         "extra",
         "SP 100000|5|6", false},
        {"CC", "255", "CC 100000|255", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        send(a, c.command, c.data);
        EXPECT_EQ(frames(b), Frames{c.relayed});
        EXPECT_EQ(frames(a), c.toSender ? Frames{c.relayed} : Frames{});
    }
    const ConnectionSlot& s = core->slotTable()[a];
    EXPECT_EQ(s.profile.awayFlag, 1);
    // The stored nickname is 30 characters although the relay carried only 20, so storage and
    // relay use different limits, and the console row shows the stored 30.
    EXPECT_EQ(s.profile.nickname, QByteArray(30, 'n'));
    EXPECT_EQ(s.profile.infoText, QByteArray(60, 'i'));
    EXPECT_EQ(fx.row(RowKey(s.session.connectionId))->name, QString(30, QLatin1Char('n')));
    // Outside a round the chat log keeps the line up to the chat limit.
    EXPECT_EQ(fx.logTexts(LogKind::Chat),
              QStringList{QStringLiteral("ann: ") + QString(512, QLatin1Char('x')) + QChar(0x2026)});

    // A player who joins afterwards sees the away flag.
    const int c = connect();
    send(c, kClientGreeting, "099305");
    sendFields(c, "USER", {"cid", "0", "1", "", "", "", ""});
    send(c, "PASS", "-");
    frames(c);
    send(c, "ULISTREQ", "-");
    // The user list shows ann's name cut to 20 characters and her away flag of 1, set earlier by
    // the AWAY case.
    EXPECT_EQ(frames(c).front(),
              "ULIST 100000|" + std::string(20, 'n') + "|1|0|100001|bob|0|0|100002|cid|0|0");
}

TEST_F(Sessions, PartCutsTheReasonAndClosesTheLeaver)
{
    const int a = join("ann");
    const int b = join("bob");
    // A PART reason of 150 characters is relayed and logged cut to 100, and the leaver is closed.
    send(a, "PART", QByteArray(150, 'r'));
    EXPECT_FALSE(isOpen(a));
    EXPECT_EQ(frames(b), Frames{"PART 100000|" + std::string(100, 'r')});
    EXPECT_TRUE(fx.logTexts(LogKind::Connections)
                    .contains(QStringLiteral("ann's (ann) connection has been closed: ") + QString(100, 'r') +
                              QLatin1Char('.')));
    // The leaver's console row is removed and the shown connection count drops back to 1, for bob.
    EXPECT_EQ(fx.row(QStringLiteral("id100000")), nullptr);
    EXPECT_EQ(fx.connectionCount, 1);
}

TEST_F(Sessions, UserListComesInTensWithTheAdminMarked)
{
    // With the first player as admin and ten more joined, there are eleven entries, so the list
    // needs two ULIST frames before ULISTEND.
    const int first = join("a234567890123456789012345"); // 25 characters
    send(first, "ADMIN", "a");
    for (int i = 0; i < 10; ++i)
        join("p" + QByteArray::number(i));
    send(first, "ULISTREQ", "-");
    const Frames got = frames(first);
    ASSERT_EQ(got.size(), 3u);
    // Each ULIST frame holds up to ten entries; the admin's name is marked with '@' and cut, so
    // "@" plus 20 characters appear for the 25-character name.
    EXPECT_EQ(got[0].rfind("ULIST 100000|@a2345678901234567890|0|0|100001|p0|0|0|", 0), 0u);
    // The eleventh entry, id 100010, is on its own on the second page.
    EXPECT_EQ(got[1], "ULIST 100010|p9|0|0");
    EXPECT_EQ(got[2], "ULISTEND ");
}

TEST_F(Sessions, AdminIsGivenOnlyToAPlayerWhoIsAlone)
{
    const int a = join("ann");
    const int b = join("bob");
    // bob is refused while ann is present; after ann leaves, the same request makes bob admin.
    send(b, "ADMIN", "bob");
    EXPECT_FALSE(core->slotTable()[b].session.isAdmin);
    send(a, "PART", "-");
    send(b, "ADMIN", "bob");
    EXPECT_TRUE(core->slotTable()[b].session.isAdmin);
    // Not passed on: a newcomer is no admin, and the role leaves with its slot.
    const int c = join("cid");
    EXPECT_FALSE(core->slotTable()[c].session.isAdmin);
    send(b, "PART", "-");
    // Once bob leaves, the session in the freed slot no longer carries the admin flag.
    EXPECT_FALSE(core->slotTable()[b].session.isAdmin);
}

TEST_F(Sessions, KickByTheAdmin)
{
    const int admin = join("ann");
    send(admin, "ADMIN", "ann");
    const int target = join("bob");
    const int other = join("cid");

    // A kick from a non-admin is ignored entirely: the target stays open and is told nothing.
    send(other, "KICK", "100001\x03no"); // not the admin: ignored
    EXPECT_TRUE(isOpen(target));
    EXPECT_TRUE(frames(target).empty());

    // A kick with only the id field does nothing, not even a notice.
    send(admin, "KICK", "100001"); // one field: nothing
    EXPECT_TRUE(frames(other).empty());

    // For an id that matches nobody, the KICKINFO notice is still sent to the room, but no one is
    // closed.
    send(admin, "KICK", "999999\x03gone"); // nobody with that ID: only the notice
    EXPECT_EQ(frames(other), Frames{"KICKINFO 100000|999999|gone"});
    // This clears the target's copy of the notice, so the next check sees only the real kick.
    frames(target);

    send(admin, "KICK", "100001\x03spam");
    EXPECT_FALSE(isOpen(target));
    // The target receives its own KICKINFO before it is closed; the others then get KICKINFO and a
    // PART that carries the kick reason.
    EXPECT_EQ(frames(target), Frames{"KICKINFO 100000|100001|spam"});
    EXPECT_EQ(frames(other), (Frames{"KICKINFO 100000|100001|spam", "PART 100001|spam"}));
    EXPECT_TRUE(fx.logTexts(LogKind::Connections).contains(QStringLiteral("bob")));
}

TEST_F(Sessions, UserInfoForAnUnknownIdSendsNothing)
{
    const int a = join("ann");
    // An id that matches no connection and data that is not a number both produce no reply and
    // keep the asker open.
    send(a, "USERINFO", "123");
    send(a, "USERINFO", "junk");
    EXPECT_TRUE(frames(a).empty());
    EXPECT_TRUE(isOpen(a));
}

TEST_F(Sessions, ANewcomerInAReusedSlotShowsNoneOfTheLastOccupantsProfile)
{
    const int a = join("ann");
    const int b = join("bob");
    send(b, "PART", "bye");
    const int newcomer = connect();  // not logged in yet: no "USER" of its own
    ASSERT_EQ(newcomer, b);
    // The recorded frames are cleared so that only the USERINFO reply is checked.
    fx.clearFrames();
    send(a, "USERINFO", "100002");
    // The newcomer sent no USER, so every profile field is empty and the age is 0; nothing of
    // bob's profile is left in the reused slot.
    EXPECT_EQ(frames(a), Frames{"USERINFO |0||||"});

    // Nor its away mark or profile note: a newcomer whose "USER" record stops
    // at the nickname joins as taking part.
    send(a, "AWAY", "1");
    send(a, "NEWINFO", "gone fishing");
    send(a, "PART", "bye");
    // After ann leaves, her slot 1 is the lowest free one and goes to the reused connection.
    const int reused = connect();
    ASSERT_EQ(reused, a);
    const int c = join("cy");
    send(reused, kClientGreeting, VersionText());
    send(reused, "USER", "dee");
    send(reused, "PASS", "-");
    // A USER record holding only the nickname joins with the last field 0, not the earlier
    // occupant's away mark, and with no profile note carried over.
    EXPECT_EQ(frames(c), Frames{"JOIN " + id(reused).toStdString() + "|dee|0"});
}

TEST_F(Sessions, ByteCountsFollowTheWorkingText)
{
    const int slot = connect();
    // Eight bytes arrive but eleven are expected: the count is taken from the text the core works
    // with, not from the raw arrival, and the same value goes to the session, the server total and
    // the row.
    arrive(slot, "AB\x02"
                 "c\x01"
                 "D\x02\x01");
    EXPECT_EQ(core->slotTable()[slot].session.bytesReceived, 11);
    EXPECT_EQ(core->totalBytesReceived(), 11);
    EXPECT_EQ(fx.row(RowKey(idOf(slot)))->bytesReceived, 11);
}

TEST_F(Sessions, AFrameSplitAcrossArrivalsIsDispatchedOnceWhole)
{
    const int a = join("ann");
    const int b = join("bob");
    // Partial frames are kept in the slot's receive buffer until a terminator arrives, so nothing
    // is relayed yet.
    arrive(a, "SA");
    arrive(a, "Y\x02");
    arrive(a, "hel");
    EXPECT_TRUE(frames(b).empty());
    // One arrival finishes "hello", carries a whole second frame and starts a third; the two
    // complete frames are dispatched in order and "par" waits in the buffer.
    arrive(a, "lo\x01SAY\x02two\x01SAY\x02par");
    EXPECT_EQ(frames(b), (Frames{"SAY 100000|hello", "SAY 100000|two"}));
    arrive(a, "t\x01");
    EXPECT_EQ(frames(b), Frames{"SAY 100000|part"});
}

TEST_F(Sessions, AConnectionThatNeverLoggedInIsAnnouncedWhenItCloses)
{
    const int a = join("ann");
    const int stranger = connect();
    // Even a connection that never logged in is announced with PART and logged under the
    // placeholder name "Unknown User" when its peer closes.
    core->peerClosed(stranger);
    EXPECT_EQ(frames(a), Frames{"PART 100001|Server closed connection"});
    EXPECT_TRUE(
        fx.logTexts(LogKind::Connections)
            .contains(QStringLiteral("Unknown User's (Unknown User) connection has been closed: Server "
                                     "closed connection.")));
}

TEST_F(Sessions, ReceiveBufferOverflowClosesTheConnectionWithAnErrorLine)
{
    const int a = join("ann");
    const int b = join("bob");
    // 40000 unterminated bytes stay within the 65536-byte bound; a second 40000 takes the buffered
    // total over it, so the connection is closed and logged with the error icon.
    arrive(b, QByteArray(40000, 'x'));
    EXPECT_TRUE(isOpen(b));
    arrive(b, QByteArray(40000, 'x'));
    EXPECT_FALSE(isOpen(b));
    EXPECT_EQ(frames(a), Frames{"PART 100001|Server closed connection"});
    const auto overflow = std::find_if(fx.logs.begin(), fx.logs.end(), [](const LogEntry& e) {
        return e.text.startsWith(QStringLiteral("Client (bob) sent more than 65536 bytes"));
    });
    ASSERT_NE(overflow, fx.logs.end());
    EXPECT_EQ(overflow->icon, LogIcon::Error);

    // The bound is per frame: a long frame whose terminator comes with it is
    // not relayed either.
    const int c = join("cat");
    // Here the 70000-byte frame arrives with its terminator in the same arrival, yet it is still
    // over the bound, so the connection closes without the SAY being relayed.
    arrive(c, "SAY\x02" + QByteArray(70000, 'x') + "\x01");
    EXPECT_FALSE(isOpen(c));
    EXPECT_EQ(frames(a), Frames{"PART 100002|Server closed connection"});
}

// ---- closing in the middle of things ------------------------------------------------

TEST_F(Sessions, NothingIsDispatchedAfterAHandlerClosedItsOwnSlot)
{
    const int a = join("ann");
    const int b = join("bob");
    // PART closes ann partway through this arrival, so the complete SAY after it and the partial
    // "SAY tail" are both ignored.
    arrive(a, "PART\x02"
              "bye\x01SAY\x02"
              "after\x01"
              "SAY\x02tail");
    EXPECT_EQ(frames(b), Frames{"PART 100000|bye"});
    // The slot's next occupant starts with an empty buffer.
    const int c = connect();
    EXPECT_EQ(c, a);
    // The partial frame of the closed occupant is not handed on: the slot's buffer starts empty
    // for the next connection.
    EXPECT_EQ(core->slotTable()[c].receiveBuffer.pending(), 0);
}

TEST_F(Sessions, AFailedSendToTheSenderEndsItsArrival)
{
    const int a = join("ann");
    const int b = join("bob");
    const int c = join("cid");
    // Writes to ann now fail through the recording effects.
    fx.failingSlots.insert(a);
    // The chat line goes to all; the write to the speaker fails, so its next
    // frame is not handled and it is closed once the others have the line.
    arrive(a, "SAY\x02one\x01SAY\x02two\x01");
    EXPECT_FALSE(isOpen(a));
    EXPECT_EQ(frames(b), (Frames{"SAY 100000|one", "PART 100000|Server closed connection"}));
    EXPECT_EQ(frames(c), (Frames{"SAY 100000|one", "PART 100000|Server closed connection"}));
    // Said once, as the reason for the close, not per write.
    EXPECT_EQ(fx.logTexts(LogKind::Connections)
                  .filter(QStringLiteral("ann's connection is closed: writing to it failed"))
                  .size(),
              1);
    for (const QString& line : fx.logTexts(LogKind::Connections))
        EXPECT_FALSE(line.startsWith(QStringLiteral("SendDATA")));
}

TEST_F(Sessions, ABroadcastReachesEveryoneAfterAFailedWriteAndClosesThatSlotAfterwards)
{
    const int a = join("ann");
    const int b = join("bob");
    const int c = join("cid");
    fx.failingSlots.insert(b);
    // A failed write to bob does not stop the broadcast from reaching cid; bob is closed after the
    // SAY has gone out, and the PART follows it.
    send(a, "SAY", "hi");
    EXPECT_EQ(frames(a), (Frames{"SAY 100000|hi", "PART 100001|Server closed connection"}));
    EXPECT_EQ(frames(c), (Frames{"SAY 100000|hi", "PART 100001|Server closed connection"}));
    EXPECT_FALSE(isOpen(b));
}

TEST_F(Sessions, ASlotWhoseWritesFailClosesOnceWithoutRecursion)
{
    // Two players whose output is stuck: closing one announces PART to the
    // other, whose write fails and closes it in turn; each closes once.
    const int a = join("ann");
    const int b = join("bob");
    const int c = join("cid");
    fx.failingSlots = {b, c};
    send(a, "PART", "-");
    // Closing ann sends PART to bob and cid, whose writes fail; each is closed exactly once, in
    // the order a, b, c, and no connection is left.
    EXPECT_EQ(fx.closed, (QList<int>{a, b, c}));
    EXPECT_EQ(core->connectionCount(), 0);
}

TEST_F(Sessions, SendDataFailureIsLoggedAndCloses)
{
    const int a = join("ann");
    const int b = join("bob");
    fx.failingSlots.insert(a);
    // A single reply to the sender that fails logs the SendDATA error with slot index 1, code 105
    // and its text, then closes ann and tells bob.
    send(a, "USERINFO", "100001");
    EXPECT_FALSE(isOpen(a));
    EXPECT_TRUE(fx.logTexts(LogKind::Connections)
                    .contains(QStringLiteral("SendDATA(Index=1) error - 105: No buffer space available.")));
    EXPECT_EQ(frames(b), Frames{"PART 100000|Server closed connection"});
}

TEST_F(Sessions, ASendThatFailsBetweenEventsClosesThatSlot)
{
    // The shell sends the output between events; b's send fails, and closing
    // b tells the others.
    const int a = join("ann");
    const int b = join("bob");
    const int c = join("cid");
    send(a, "SAY", "hi");
    // A write failure reported from outside event handling closes bob and logs the SendDATA error
    // with slot index 2.
    core->writeFailed(b, {32, QStringLiteral("Broken pipe")});
    EXPECT_FALSE(isOpen(b));
    EXPECT_EQ(fx.closed, QList<int>{b});
    EXPECT_TRUE(fx.logTexts(LogKind::Connections)
                    .contains(QStringLiteral("SendDATA(Index=2) error - 32: Broken pipe.")));
    EXPECT_EQ(frames(a), (Frames{"SAY 100000|hi", "PART 100001|Server closed connection"}));
    EXPECT_EQ(frames(c), (Frames{"SAY 100000|hi", "PART 100001|Server closed connection"}));
    // A late report for a slot that closed meanwhile does nothing.
    core->writeFailed(b, {32, QStringLiteral("Broken pipe")});
    EXPECT_EQ(fx.closed, QList<int>{b});
    EXPECT_TRUE(isOpen(a));
    EXPECT_TRUE(isOpen(c));
}

TEST_F(Sessions, KickOfTheSenderInTheMiddleOfItsOwnArrival)
{
    const int admin = join("ann");
    send(admin, "ADMIN", "ann");
    const int other = join("bob");
    // The admin kicks itself by its own id 100000; the SAY that follows in the same arrival is not
    // dispatched, and the room gets KICKINFO followed by PART with the reason.
    arrive(admin, "KICK\x02"
                  "100000\x03"
                  "me\x01SAY\x02"
                  "after\x01");
    EXPECT_FALSE(isOpen(admin));
    EXPECT_EQ(frames(other), (Frames{"KICKINFO 100000|100000|me", "PART 100000|me"}));
}

TEST_F(Sessions, SocketErrorIsLoggedAndLeavesTheSlotOpen)
{
    const int a = join("ann");
    // A socket error is only logged, with the error icon and the slot index, and does not close
    // the slot.
    core->socketError(a, {7, QStringLiteral("Boom")});
    EXPECT_TRUE(isOpen(a));
    EXPECT_EQ(fx.logs.last().text, QStringLiteral("Sockets_Error(Index=1) = 7: Boom."));
    EXPECT_EQ(fx.logs.last().icon, LogIcon::Error);
}

// ---- keep-alive -------------------------------------------------------------------------

class KeepAlive : public CoreTest {};

// A silent client is pinged 20000 ms after it joins and closed 5000 ms later, with "Ping timeout"
// as the PART reason; the boundaries are checked at 19999 and 4999 ms.
TEST_F(KeepAlive, SilentClientIsPingedAt20sAndClosedAt25s)
{
    const int a = join("ann");
    send(a, "PONG", "-"); // the keep-alive counts from here
    const int silent = join("bob");
    clock.advance(19999);
    EXPECT_TRUE(frames(silent).empty());
    clock.advance(1);
    EXPECT_EQ(frames(silent), Frames{"PING -"});
    // ann answers its own ping at 20 s, so it stays open and sees bob's PART.
    send(a, "PONG", "-");
    clock.advance(4999);
    EXPECT_TRUE(isOpen(silent));
    clock.advance(1);
    EXPECT_FALSE(isOpen(silent));
    const Frames seen = frames(a);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "PART 100001|Ping timeout"), seen.end());
}

TEST_F(KeepAlive, AnswersAfter4sKeepAConnectionAndAfter6sCloseIt)
{
    // With answers 4000 ms after each ping the connection lasts five rounds; with 6000 ms the 5000
    // ms window has passed and it closes after the first ping.
    for (const int delay : {4000, 6000}) {
        SCOPED_TRACE(delay);
        const int slot = join("ann");
        for (int ping = 0; ping < 5 && isOpen(slot); ++ping) {
            // nextDueIn() moves the clock exactly to the next due ping.
            clock.advance(clock.nextDueIn());
            ASSERT_EQ(frames(slot), Frames{"PING -"});
            clock.advance(delay);
            if (isOpen(slot))
                send(slot, "PONG", "-");
        }
        EXPECT_EQ(isOpen(slot), delay == 4000);
        core->peerClosed(slot);
    }
}

TEST_F(KeepAlive, ChatterWithoutPongIsClosedAllTheSame)
{
    const int slot = join("ann");
    // A SAY every second does not count as an answer, so the player is pinged at 20 s and closed
    // by 25 s all the same.
    for (int second = 0; second < 26; ++second) {
        if (isOpen(slot))
            send(slot, "SAY", "still here");
        clock.advance(1000);
    }
    EXPECT_FALSE(isOpen(slot));
}

TEST_F(KeepAlive, ANewOccupantGetsItsOwnFullKeepAlive)
{
    const int first = connect();
    // The first occupant, never logged in, is pinged at 20 s and closed at 25 s.
    clock.advance(25000); // pinged at 20 s, closed at 25 s
    ASSERT_FALSE(isOpen(first));
    const int next = connect();
    ASSERT_EQ(next, first);
    frames(next); // the earlier occupant's PING
    // The new occupant's timers start at its own connect, so it is pinged 20000 ms later and
    // closed 5000 ms after that, not on the old occupant's schedule.
    clock.advance(19999);
    EXPECT_TRUE(frames(next).empty());
    clock.advance(1);
    EXPECT_EQ(frames(next), Frames{"PING -"});
    clock.advance(4999);
    EXPECT_TRUE(isOpen(next));
    clock.advance(1);
    EXPECT_FALSE(isOpen(next));
}

// ---- listener and operator ------------------------------------------------------------------

class Operator : public CoreTest {};

TEST_F(Operator, MasterSocketStartsWithItsRow)
{
    // A listener that starts successfully gets its own bold row keyed id1 and numbered #000, and
    // the accepting panel.
    core->InitialiseMasterSocket();
    EXPECT_TRUE(fx.listening);
    ASSERT_EQ(fx.rows.size(), 1);
    const ConsoleRow& row = fx.rows.first();
    EXPECT_EQ(row.key, QStringLiteral("id1"));
    EXPECT_EQ(row.text, QStringLiteral("#000"));
    EXPECT_EQ(row.name, QStringLiteral("Master Socket - host"));
    EXPECT_EQ(row.status, QStringLiteral("Listening for connections..."));
    EXPECT_TRUE(row.bold);
    EXPECT_EQ(fx.panel, ListenerPanel::Accepting);
    EXPECT_EQ(fx.generalStatus,
              QStringLiteral("Master socket ready and waiting for incoming connections..."));
    EXPECT_EQ(fx.connectionCount, 0);
    // Byte totals reach the listener's row.
    const int slot = connect();
    send(slot, "NOP", "-");
    // The NOP frame's 6 bytes are also added to the listener's row, which carries the server
    // total.
    EXPECT_EQ(fx.row(QStringLiteral("id1"))->bytesReceived, 6);
}

TEST_F(Operator, MasterSocketFailureIsShownAndTheServerGoesOn)
{
    // A failed listen sets the error panel and the log line, and adds no listener row.
    fx.listenError = SocketError{8, QStringLiteral("The bound address is already in use")};
    core->InitialiseMasterSocket();
    EXPECT_EQ(fx.panel, ListenerPanel::Error);
    EXPECT_EQ(fx.logs.last().text,
              QStringLiteral("InitialiseMasterSocket() Error - 8: The bound address is already in use."));
    EXPECT_EQ(fx.logs.last().icon, LogIcon::Error);
    EXPECT_TRUE(fx.rows.isEmpty());
    // Offline then Accept tries again.
    fx.listenError.reset();
    // Going Offline and then Accept retries the listen, which succeeds once the error is cleared.
    core->selectListenerState(ListenerState::Offline);
    core->selectListenerState(ListenerState::Accept);
    EXPECT_TRUE(fx.listening);
    EXPECT_EQ(fx.panel, ListenerPanel::Accepting);
}

TEST_F(Operator, ListenerStates)
{
    core->InitialiseMasterSocket();
    const qsizetype logged = fx.logs.size();
    // Selecting the state that is already active logs nothing and does not set the checked state.
    core->selectListenerState(ListenerState::Accept); // already: nothing
    EXPECT_EQ(fx.logs.size(), logged);
    EXPECT_FALSE(fx.checkedState.has_value());

    core->selectListenerState(ListenerState::Offline);
    EXPECT_FALSE(fx.listening);
    EXPECT_EQ(fx.panel, ListenerPanel::Offline);
    EXPECT_EQ(fx.logs.last().text,
              QStringLiteral("Server has been taken offline. Future connections will be ignored."));
    EXPECT_EQ(fx.logs.last().icon, LogIcon::ListenerState);

    core->selectListenerState(ListenerState::Accept);
    EXPECT_TRUE(fx.listening);
    EXPECT_EQ(fx.generalStatus, QStringLiteral("Server is now online. Future connections will be accepted."));
    EXPECT_EQ(fx.logs.last().icon, LogIcon::ListenerState);
    EXPECT_EQ(fx.checkedState, ListenerState::Accept);

    // Deny first opens a dialog prefilled with the default deny message and sets a prompt in the
    // status line.
    core->selectListenerState(ListenerState::Deny);
    EXPECT_EQ(fx.denyDialogs, QList<QByteArray>{"The server is currently offline, please try again later!"});
    EXPECT_EQ(fx.generalStatus, QStringLiteral("Please set the Deny message..."));
    // Cancelling the dialog returns to Accept, both in the checked state and in the panel.
    core->cancelDeny();
    EXPECT_EQ(fx.checkedState, ListenerState::Accept);
    EXPECT_EQ(fx.panel, ListenerPanel::Accepting);
    EXPECT_EQ(fx.generalStatus, QStringLiteral("Deny mode cancelled, server is back in online mode."));
}

TEST_F(Operator, DenyModeSendsTheMessageAndTakesNoSlot)
{
    core->InitialiseMasterSocket();
    const int player = join("ann");
    core->selectListenerState(ListenerState::Deny);
    // A message of only spaces is not accepted, and the panel stays on Accepting.
    EXPECT_FALSE(core->confirmDenyMessage("   "));
    EXPECT_EQ(fx.panel, ListenerPanel::Accepting);
    // While the dialog is open, connections are still taken.
    const int early = connect();
    EXPECT_TRUE(isOpen(early));
    core->peerClosed(early);

    // Only once a message is confirmed does the server go into Deny mode.
    EXPECT_TRUE(core->confirmDenyMessage("Closed for the tournament"));
    EXPECT_EQ(fx.panel, ListenerPanel::Denying);
    EXPECT_EQ(fx.generalStatus,
              QStringLiteral("Server has been placed in Deny mode. Clients will be given the "
                             "message and then disconnected."));
    frames(player);
    const int rowsBefore = int(fx.rows.size());
    // A connection asked for in Deny mode is refused with the message framed as SERVERMSG; it gets
    // no row, no slot and no announcement to the room.
    core->connectionRequested(QStringLiteral("10.0.0.99"));
    EXPECT_EQ(fx.refused, QList<QByteArray>{msg::Build(msg::s2c::ServerMsg, {"Closed for the tournament"})});
    EXPECT_EQ(fx.rows.size(), rowsBefore);
    EXPECT_EQ(core->connectionCount(), 1);
    EXPECT_TRUE(frames(player).empty());

    // A reload brings the file's deny message back.
    core->setSettings({});
    EXPECT_EQ(core->settings().denyMessage, "The server is currently offline, please try again later!");
}

TEST_F(Operator, MessagesToOneAndToAll)
{
    const int a = join("ann");
    const int greeted = connect();
    send(greeted, kClientGreeting, "099305");
    frames(greeted);
    // The operator can message a connection that is only greeted, by its id.
    core->messageUser(idOf(greeted), "hello there");
    EXPECT_EQ(frames(greeted), Frames{"SERVERMSG hello there"});
    // A message of only blanks is not sent.
    core->messageUser(idOf(a), "  ");
    EXPECT_TRUE(frames(a).empty());
    // The message to everyone is cut to 512 characters and reaches only logged-in players, so the
    // merely greeted connection gets nothing.
    core->messageAll(QByteArray(600, 'm'));
    EXPECT_EQ(frames(a), Frames{"SERVERMSG " + std::string(512, 'm')});
    EXPECT_TRUE(frames(greeted).empty());
    core->messageUser(424242, "nobody"); // a connection that is gone: nothing
}

TEST_F(Operator, KickLeavesTheConnectionUntilItsNextCommand)
{
    const int a = join("ann");
    const int b = join("bob");
    // A blank reason makes the kick do nothing: bob stays logged in.
    core->kickUser(idOf(b), ""); // blank: nothing
    EXPECT_EQ(core->slotTable()[b].session.loginState, kLoggedIn);
    // An operator kick tells the others with NOTICE and the target with KICKOP, and leaves the
    // target's connection open.
    core->kickUser(idOf(b), "rude");
    EXPECT_EQ(frames(a), Frames{"NOTICE bob has been kicked by the sever operator: rude"});
    EXPECT_EQ(frames(b), Frames{"KICKOP rude"});
    EXPECT_TRUE(isOpen(b));
    send(a, "SAY", "bye bob");
    // The kicked player no longer receives broadcasts.
    EXPECT_TRUE(frames(b).empty()); // no broadcasts any more
    // NOP leaves the kicked connection open; the next SAY closes it, and the PART carries the
    // operator's reason.
    send(b, "NOP", "-");
    EXPECT_TRUE(isOpen(b));
    send(b, "SAY", "but");
    EXPECT_FALSE(isOpen(b));
    EXPECT_EQ(frames(a), (Frames{"SAY 100000|bye bob", "PART 100001|Kicked by the server operator: rude"}));
}

TEST_F(Operator, QuitTellsEveryLoggedInPlayer)
{
    const int a = join("ann");
    const int b = join("bob");
    const int c = connect();
    // On quit, SERVERQUIT goes to each logged-in player; connection c never logged in and gets
    // nothing.
    core->quit();
    EXPECT_EQ(frames(a), Frames{"SERVERQUIT Server has been closed."});
    EXPECT_EQ(frames(b), Frames{"SERVERQUIT Server has been closed."});
    EXPECT_TRUE(frames(c).empty());
}

// ---- anything a client sends ------------------------------------------------------------------

TEST_F(Sessions, ArbitraryFramesNeverBreakTheServer)
{
    // Every command word with every field count from 0 to 8, in every login
    // state, with numbers out of range: the core must neither crash nor read
    // outside a table (the sanitizer run checks the latter).
    QList<QByteArray> words;
    // The command words come from the message table itself, so any command word added there is
    // covered as well.
    for (const msg::MessageSpec* spec : msg::AllMessages())
        words.append(spec->wordView().toByteArray());
    const QByteArray odd[] = {"", "-1", "99999999999999999999", "-2147483649", "\x04", "abc", "\xff\xfe"};
    const int watcher = join("watch");
    for (const QByteArray& word : words) {
        for (int count = 0; count <= 8; ++count) {
            QList<QByteArray> fields;
            for (int i = 0; i < count; ++i)
                fields.append(odd[(i + count) % std::size(odd)]);
            // States 0 to 3 are, in turn, just connected, greeted, user sent and logged in; each
            // connection is closed after its one frame, so every case starts on a fresh slot.
            for (int state = 0; state < 4; ++state) {
                const int slot = connect();
                if (state >= 1)
                    send(slot, kClientGreeting, "099305");
                if (state >= 2)
                    sendFields(slot, "USER", {"x", "0", "0", "", "", "", ""});
                if (state >= 3)
                    send(slot, "PASS", "-");
                sendFields(slot, word, fields);
                core->peerClosed(slot);
            }
        }
    }
    // Every connection the loop made is gone, and the room still works.
    EXPECT_TRUE(isOpen(watcher));
    EXPECT_EQ(core->connectionCount(), 1);
    const int after = join("after");
    (void)frames(watcher);
    send(after, "SAY", "still here");
    EXPECT_EQ(frames(watcher), Frames{"SAY " + id(after).toStdString() + "|still here"});
}

} // namespace
