/*
 * Drives a client session through its connection phases (Connecting, LoggingIn, InRoom, Offline)
 * by feeding server bytes through feed() and inspecting what the fixture's transport recorded as
 * sent and its socket state. After each step the tests check the control states, labels, player
 * list, transcript lines and the view's sounds, focus requests and user information. Most room
 * tests start from logIn followed by a user list, because the session only finishes the login once
 * the list ends. The later tests cover the floating chat bar and the two item models that mirror
 * the player list.
 */
#include "SessionFakes.h"

#include "client/core/ClientTexts.h"
#include "shared/Messages.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;
namespace s2c = dv::msg::s2c;

namespace {

// A user-list row as the server sends it: id, name, away flag and score, all as text. Away and
// score default to "0".
QList<QByteArray> Player(int id, const QByteArray& name, const QByteArray& away = "0", const QByteArray& score = "0")
{
    return {QByteArray::number(id), name, away, score};
}

class Session : public ::testing::Test, public SessionFixture {
protected:
    // The login's user list for the given players, as the server sends it.
    void sendUserList(const QList<QList<QByteArray>>& players)
    {
        // BuildGroups may split the players over several UList frames. The closing UListEnd is
        // what lets the session finish the login.
        for (const QByteArray& frame : msg::BuildGroups(s2c::UList, players))
            feed(frame);
        feed(msg::Build(s2c::UListEnd));
    }
    // Logs in as 100001 into a room holding this player and one other.
    void logInWithTwo()
    {
        // The "@" prefix marks Host as the room's admin. Clearing the sent frames leaves later
        // checks with only what the test itself triggers.
        logIn(100001);
        sendUserList({Player(100000, "@Host"), Player(100001, "Painter")});
        transport.sent.clear();
    }
    const ControlStates& controls() { return session.controls(); }
};

TEST_F(Session, ConnectingDisablesThePadAndSaysWhere)
{
    // Called with only a host, ConnectToServer disables the pad until the connection is made.
    session.ConnectToServer("game.example");
    EXPECT_EQ(transport.remote, "game.example");
    EXPECT_FALSE(controls().picPad);
    EXPECT_TRUE(controls().mCONNECT);
    EXPECT_EQ(session.phase(), ConnectionPhase::Connecting);
    EXPECT_EQ(lastLine(), "<SYSTEM>: Connecting to server game.example ...");
}

TEST_F(Session, LoginSendsEachStepAfterTheServersReply)
{
    Profile profile;
    // A 30-character nickname and age 100 are used so the USER fields visibly get cut.
    profile.profileNickname = QByteArray(30, 'n');
    profile.profileAge = 100;
    profile.profileGender = "Female";
    session.state().SetProfile(profile);
    session.ConnectToServer("127.0.0.1");
    // The socket is reported as connected before OnConnect, as a real connect would leave it.
    transport.socketState = SocketState::Connected;
    session.OnConnect();
    EXPECT_FALSE(controls().mCONNECT);
    EXPECT_TRUE(controls().picPad);
    EXPECT_EQ(session.phase(), ConnectionPhase::LoggingIn);
    ASSERT_EQ(transport.sentFrames().size(), 1);
    EXPECT_EQ(transport.sentFrames()[0].command, kClientGreeting);
    EXPECT_EQ(transport.sentFrames()[0].data, "099305");

    // USER is sent only after the server's greeting arrives, not together with the client's own
    // greeting.
    feed(msg::Build(s2c::Greeting, {"099"}));
    const Frame user = transport.sentFrames().last();
    EXPECT_EQ(user.command, "USER");
    // Nickname cut to 20, away flag, age cut to 2, gender, location, homepage, quote.
    EXPECT_EQ(user.fields(), (QList<QByteArray>{QByteArray(20, 'n'), "0", "10", "Female", "-", "-", "-"}));

    feed(msg::Build(s2c::UserOk, {"100007"}));
    EXPECT_EQ(session.state().myUserId(), 100007);
    EXPECT_EQ(transport.sentFrames().last().command, "PASS");
    EXPECT_EQ(transport.sentFrames().last().data, "<none>");

    // The PASSOK fields are the message of the day, room name, word, current round and total
    // rounds. The last two form the label "1 of 10".
    feed(msg::Build(s2c::PassOk, {"Be nice", "The Den", "-", "1", "10"}));
    EXPECT_EQ(session.login().serverMotd(), "Be nice");
    EXPECT_EQ(session.labels().labRoomName, "The Den");
    EXPECT_EQ(session.labels().labWord, "-");
    EXPECT_EQ(session.labels().labRounds, "1 of 10");
    EXPECT_EQ(transport.sentFrames().last().command, "ULISTREQ");
    EXPECT_EQ(lastLine(), "<SYSTEM>: Requesting userlist...");
    // A server of the original protocol offers nothing, and is sent nothing beyond it.
    sendUserList({Player(100007, "Painter")});
    EXPECT_FALSE(transport.sentWords().contains("EXTACCEPT"));
}

TEST_F(Session, TheOfferIsAnsweredAndTheRejoinTokenPresentedAtTheNextLoginThere)
{
    // Each step logs in afresh and receives an offer; the reply is always one EXTACCEPT. The reply
    // carries the token last offered by the same host, or a bare "rejoin" when that host has none.
    // For example, the first step answers "rejoin" and keeps aaa; the second answers rejoin=aaa
    // and keeps bbb, skipping the other \x04-separated names; the other host answers "rejoin"; the
    // last step answers rejoin=bbb.
    const struct {
        const char* host;
        QByteArray offer;
        QByteArray answer;
    } steps[] = {
        {"game.example", "rejoin=aaa", "rejoin"},                  // no token yet
        {"game.example", "later\x04rejoin=bbb\x04more", "rejoin=aaa"}, // unknown names passed over
        {"other.example", "rejoin=ccc", "rejoin"},                 // tokens are per server
        {"game.example", "rejoin=ddd", "rejoin=bbb"},
    };
    for (const auto& step : steps) {
        session.ConnectToServer(step.host);
        transport.socketState = SocketState::Connected;
        session.OnConnect();
        feed(msg::Build(s2c::Greeting, {"099"}));
        feed(msg::Build(s2c::UserOk, {"100001"}));
        feed(msg::Build(s2c::PassOk, {"Welcome!", "Den", "-", "1", "10"}));
        transport.sent.clear();
        feed(msg::Build(s2c::ExtOffer, {step.offer}));
        ASSERT_EQ(transport.sentFrames().size(), 1) << step.offer.constData();
        EXPECT_EQ(transport.sentFrames()[0].command, "EXTACCEPT");
        EXPECT_EQ(transport.sentFrames()[0].data, step.answer) << step.offer.constData();
        // Closing ends each login before the next step reconnects, while the tokens survive the
        // close.
        session.OnClose();
    }
}

TEST_F(Session, RoomOfTwentyFiveArrivesInThreeFramesWithTheAdminMarked)
{
    logIn(100024);
    // This drawing exists so the test can show that finishing the login clears the pad.
    session.pad().PointerPress(LeftButton, 20, 20);  // a drawing the login clears
    QList<QList<QByteArray>> players;
    // Player 3 gets the admin marker, odd players are away, and each score equals the index.
    // BuildGroups splits these 25 rows into three frames.
    for (int i = 0; i < 25; ++i)
        players.append(Player(100000 + i, (i == 3 ? "@" : "") + QByteArray("P") + QByteArray::number(i),
                              i % 2 ? "1" : "0", QByteArray::number(i)));
    const QList<QByteArray> frames = msg::BuildGroups(s2c::UList, players);
    ASSERT_EQ(frames.size(), 3);
    for (const QByteArray& frame : frames)
        feed(frame);
    feed(msg::Build(s2c::UListEnd));

    PlayerList& list = session.players();
    ASSERT_EQ(list.Count(), 25);
    EXPECT_EQ(list.IdAt(0), 100000);
    EXPECT_EQ(list.IdAt(24), 100024);
    // The "@" prefix is stripped from the shown name and becomes the admin label and admin id
    // instead.
    EXPECT_EQ(list.Text(100003), "P3");  // without the admin marker
    EXPECT_EQ(list.Score(100017), 17);
    EXPECT_FALSE(list.IsAway(100002));
    EXPECT_TRUE(list.IsAway(100001));
    EXPECT_EQ(session.labels().labAdmin, "P3");
    EXPECT_EQ(session.room().adminUserId(), 100003);
    // Administration stays off because the logged-in user, 100024, is not the admin.
    EXPECT_FALSE(controls().mADMINISTRATE);

    // FinishLogin
    EXPECT_EQ(session.phase(), ConnectionPhase::InRoom);
    EXPECT_EQ(lastLine(), "<SERVER>: MOTD - Welcome!");
    EXPECT_EQ(session.pad().image(), BlankPadImage());
    EXPECT_TRUE(controls().chkAutoSkipGo);
    EXPECT_FALSE(controls().mLOADIMAGE);
    EXPECT_TRUE(controls().mDISCONNECT);
    EXPECT_FALSE(controls().mCONNECT);
    EXPECT_FALSE(controls().cmdStartGameSkipGo);
    EXPECT_GT(view.focusRequests, 0);
}

TEST_F(Session, AloneInTheRoomEntersPracticeModeAndClaimsAdmin)
{
    logIn(100000);
    // The empty score field tests how a missing score is read.
    sendUserList({Player(100000, "Painter", "0", "")});
    EXPECT_EQ(session.players().Score(100000), 0);  // an empty score reads 0
    EXPECT_TRUE(controls().mADMINISTRATE);
    EXPECT_TRUE(controls().chkAutoSkipGo);
    EXPECT_EQ(session.labels().labAdmin, "Painter");
    EXPECT_EQ(session.room().adminUserId(), 100000);
    // A player alone in the room sends ADMIN with its own nickname to claim the room.
    ASSERT_FALSE(transport.sentFrames().isEmpty());
    EXPECT_EQ(transport.sentFrames()[0].command, "ADMIN");
    EXPECT_EQ(transport.sentFrames()[0].data, "Painter");
    // The practice notice is checked one line above the last line of the transcript.
    EXPECT_EQ(session.chat().transcript().lineText(session.chat().transcript().lineCount() - 2),
              QStringLiteral("<SYSTEM>: ") + QLatin1String(text::kPractice));
}

TEST_F(Session, JoinsAndPartsDriveTheGameButton)
{
    logIn(100000);
    sendUserList({Player(100000, "Painter")});
    EXPECT_FALSE(controls().cmdStartGameSkipGo);

    // The JOIN fields are id, name and away flag, so "1" joins Guest as away.
    feed(msg::Build(s2c::Join, {"100001", "Guest", "1"}));
    EXPECT_EQ(lastLine(), "<SYSTEM>: ** Guest has joined the room!");
    EXPECT_EQ(view.sounds, QList<SoundEvent>{SoundEvent::Join});
    EXPECT_TRUE(controls().cmdStartGameSkipGo);
    // With two players in the room, the admin's game button is enabled, green and captioned "Setup
    // Game...".
    EXPECT_EQ(controls().gameButtonColour, ButtonColour::Green);
    EXPECT_EQ(controls().gameButtonCaption, "Setup Game...");
    EXPECT_TRUE(session.players().IsAway(100001));  // away

    feed(msg::Build(s2c::Join, {"100002", "Third", "0"}));
    EXPECT_FALSE(session.players().IsAway(100002));
    EXPECT_EQ(session.players().Count(), 3);

    transport.sent.clear();
    // One of three leaving still leaves two players, so the button stays enabled and nothing is
    // sent.
    feed(msg::Build(s2c::Part, {"100002", "bye"}));
    EXPECT_EQ(lastLine(), "<SERVER>: Third has left (bye).");
    EXPECT_TRUE(controls().cmdStartGameSkipGo);  // two are left
    EXPECT_TRUE(transport.sent.isEmpty());

    // Once the admin is alone again, the button turns back to the face colour and is disabled. The
    // pad and toolbars stay enabled, and the room is claimed again with ADMIN.
    feed(msg::Build(s2c::Part, {"100001", "Quitting."}));
    EXPECT_FALSE(controls().cmdStartGameSkipGo);
    EXPECT_EQ(controls().gameButtonColour, ButtonColour::Face);
    EXPECT_TRUE(controls().picPad);
    EXPECT_TRUE(controls().tbrTools);
    EXPECT_TRUE(controls().tbrBrushes);
    ASSERT_EQ(transport.sentFrames().size(), 1);
    EXPECT_EQ(transport.sentFrames()[0].command, "ADMIN");
}

TEST_F(Session, TheNewcomersGameButtonStaysDisabled)
{
    logInWithTwo();
    // A player who joined a room run by someone else gets neither the game button nor
    // administration.
    EXPECT_FALSE(controls().cmdStartGameSkipGo);
    EXPECT_FALSE(controls().mADMINISTRATE);
    EXPECT_EQ(session.labels().labAdmin, "Host");
}

TEST_F(Session, RoomMessagesWriteTheirLines)
{
    logInWithTwo();
    struct Case {
        QByteArray frame;
        QString line;
    };
    // Say lines show the speaker's name in capitals and pass braces through unchanged. Actions use
    // the "SYSTEM:  * " form, and server messages show as "<ADMIN>". The ADMIN case comes last, so
    // the labels checked after the loop reflect it.
    const Case cases[] = {
        {msg::Build(s2c::Say, {"100000", "hello {\\b world}"}), "<HOST>: hello {\\b world}"},
        {msg::Build(s2c::UserAction, {"100000", "waves"}), "SYSTEM:  * Host waves"},
        {msg::Build(s2c::Notice, {"Heads up"}), "<SYSTEM>: Heads up"},
        {msg::Build(s2c::ServerMsg, {"Server restarts soon"}), "<ADMIN>: Server restarts soon"},
        {msg::Build(s2c::KickInfo, {"100000", "100001", "spam"}), "<SYSTEM>: Host has kicked Painter: spam"},
        {msg::Build(s2c::Admin, {"100001", "Painter"}), "<SYSTEM>: Painter has been made into an admin."},
    };
    for (const Case& c : cases) {
        feed(c.frame);
        EXPECT_EQ(lastLine(), c.line) << c.frame.constData();
    }
    EXPECT_EQ(session.labels().labAdmin, "Painter");
    EXPECT_EQ(session.room().adminUserId(), 100001);
}

TEST_F(Session, NickChangeOfTheAdminRenamesEntryAndLabel)
{
    logInWithTwo();
    feed(msg::Build(s2c::NickChg, {"100000", "Boss"}));
    EXPECT_EQ(lastLine(), "<SYSTEM>:  ** Host is now known as Boss.");
    EXPECT_EQ(session.players().Text(100000), "Boss");
    EXPECT_EQ(session.labels().labAdmin, "Boss");
}

TEST_F(Session, AwayFlagSetsBold)
{
    logInWithTwo();
    // The away flag follows the latest AWAY frame in both directions.
    feed(msg::Build(s2c::Away, {"100000", "1"}));
    EXPECT_TRUE(session.players().IsAway(100000));
    feed(msg::Build(s2c::Away, {"100000", "0"}));
    EXPECT_FALSE(session.players().IsAway(100000));
}

TEST_F(Session, MessagesNamingAnUnknownIdChangeNothing)
{
    logInWithTwo();
    const int lines = session.chat().transcript().lineCount();
    // Every message that names a player is sent with id 999, which is not in the room. None of
    // them may add a line, change the list or move the admin.
    for (const QByteArray& frame :
         {msg::Build(s2c::Say, {"999", "hi"}), msg::Build(s2c::UserAction, {"999", "waves"}),
          msg::Build(s2c::Away, {"999", "1"}), msg::Build(s2c::NickChg, {"999", "X"}),
          msg::Build(s2c::Admin, {"999", "X"}), msg::Build(s2c::KickInfo, {"999", "100001", "r"})}) {
        feed(frame);
    }
    EXPECT_EQ(session.chat().transcript().lineCount(), lines);
    EXPECT_EQ(session.players().Count(), 2);
    EXPECT_EQ(session.labels().labAdmin, "Host");
    EXPECT_EQ(session.room().adminUserId(), 100000);

    // A departure of an unknown id still says so, without a name.
    feed(msg::Build(s2c::Part, {"999", "gone"}));
    // A departure still writes its line, but with an empty name.
    EXPECT_EQ(lastLine(), "<SERVER>:  has left (gone).");
    EXPECT_EQ(session.players().Count(), 2);
}

TEST_F(Session, FramesShortOfAFieldAndUnknownWordsAreIgnored)
{
    logInWithTwo();
    const int lines = session.chat().transcript().lineCount();
    // These frames lack a required field, use a lowercase or empty word, or carry a word the
    // session does not act on. A JOIN without its away field is also included. None of them may
    // add lines, players or user information, or trigger a reply.
    for (const QByteArray& frame :
         {BuildFrame("SAY", "100000"), BuildFrame("PART", "100000"), BuildFrame("USERINFO", "a\x03" "b"),
          BuildFrame("NOTICE", ""), BuildFrame("INFOCHG", "100000\x03note"), BuildFrame("say", "100000\x03x"),
          BuildFrame("", ""), BuildFrame("JOIN", "100009\x03OnlyName")}) {
        feed(frame);
    }
    EXPECT_EQ(session.chat().transcript().lineCount(), lines);
    EXPECT_EQ(session.players().Count(), 2);
    EXPECT_TRUE(view.userInfo.isEmpty());
    EXPECT_TRUE(transport.sent.isEmpty());
}

// A word added to the catalogue must be routed to a handler or listed as
// ignored on purpose; the list names only words nobody handles.
TEST_F(Session, EveryServerWordIsHandledOrIgnoredOnPurpose)
{
    for (const msg::MessageSpec* spec : msg::AllMessages()) {
        if (spec->direction == msg::Direction::ToServer)
            continue;
        // EXPECT_NE on two booleans fails in both wrong cases: a word that is handled yet listed
        // as ignored, and a word that is neither handled nor listed.
        const bool ignored = std::ranges::count(kIgnoredWords, spec) > 0;
        EXPECT_NE(session.Handles(spec->wordView()), ignored) << spec->word;
    }
}

// A server may send fields of any size; what reaches the transcript, the
// labels (and the tips made from them) and the user information window is
// cut to what a server may send in that field.
TEST_F(Session, OversizedFieldsFromTheServerAreCutBeforeTheyAreShown)
{
    logInWithTwo();
    // Every oversized field is 5000 '#' characters, so counting '#' wherever the field lands shows
    // how much of it was kept.
    const QByteArray big(5000, '#');
    const QByteArray sep("\x03");
    const auto inLine = [this] { return qsizetype(lastLine().count(QLatin1Char('#'))); };
    const auto inRoomName = [this] { return session.labels().labRoomName.count('#'); };
    const auto inWord = [this] { return session.labels().labWord.count('#'); };
    const auto inMotd = [this] { return session.login().serverMotd().count('#'); };
    const auto inRounds = [this] { return session.labels().labRounds.count('#'); };
    const auto inUserInfo = [this] { return view.userInfo.join().count('#'); };
    struct Case {
        const char* word;
        QByteArray data;
        std::function<qsizetype()> shown;
        qsizetype kept;
    };
    // Each case pairs a word and its fields with the place it shows up and the number of '#'
    // expected there. For example, SERVERMSG with two huge fields still shows 512. The two huge
    // round fields of PASSOK together leave 22. USERINFO keeps 30 of the name, 10 of the gender,
    // 64 of the location and 1024 each of the homepage and the quote, while the age "20" adds no
    // '#'.
    const Case cases[] = {
        {"SAY", "100000" + sep + big, inLine, 512},
        {"USERACTION", "100000" + sep + big, inLine, 512},
        {"NOTICE", big, inLine, 1024},
        {"SERVERMSG", big + sep + big, inLine, 512},
        {"KICKINFO", "100000" + sep + "100001" + sep + big, inLine, 64},
        {"ENDOFROUND", big, inLine, 100},
        {"NEWWORD", big, inWord, 100},
        {"PASSOK", big + sep + "Den" + sep + "-" + sep + "1" + sep + "10", inMotd, 2048},
        {"PASSOK", "Hi" + sep + big + sep + "-" + sep + "1" + sep + "10", inRoomName, 20},
        {"PASSOK", "Hi" + sep + "Den" + sep + big + sep + "1" + sep + "10", inWord, 100},
        {"PASSOK", "Hi" + sep + "Den" + sep + "-" + sep + big + sep + big, inRounds, 22},
        {"USERINFO", big + sep + "20" + sep + big + sep + big + sep + big + sep + big, inUserInfo,
         30 + 10 + 64 + 1024 + 1024},
        {"PART", "100000" + sep + big, inLine, 1024},
        {"KICKOP", big, inLine, 512},
    };
    for (const Case& c : cases) {
        // BuildFrame takes the raw word and data, so the oversized fields go out exactly as
        // written above.
        feed(BuildFrame(c.word, c.data));
        EXPECT_EQ(c.shown(), c.kept) << c.word;
    }
}

TEST_F(Session, HandlersThatNeedLessThanTheWholeRecordStillRun)
{
    // An empty greeting still gets the user record.
    session.ConnectToServer("127.0.0.1");
    transport.socketState = SocketState::Connected;
    session.OnConnect();
    // Clearing here drops the client's own greeting, so only the reply to the empty greeting is
    // checked.
    transport.sent.clear();
    feed(BuildFrame(msg::s2c::Greeting.wordView(), ""));
    EXPECT_EQ(transport.sentWords(), QList<QByteArray>{"USER"});

    logInWithTwo();
    // "ADMIN" names the admin by its entry; its nickname field may be missing.
    feed(BuildFrame("ADMIN", "100000"));
    EXPECT_EQ(lastLine(), "<SYSTEM>: Host has been made into an admin.");
    EXPECT_EQ(session.labels().labAdmin, "Host");
    const int lines = session.chat().transcript().lineCount();
    feed(BuildFrame("SERVERMSG", ""));
    // An empty SERVERMSG still adds one line, which is empty.
    EXPECT_EQ(session.chat().transcript().lineCount(), lines + 1); // an empty message is an empty line
    feed(BuildFrame("KICKOP", ""));
    EXPECT_EQ(lastLine(), "<SYSTEM>: You have been kicked from the server by the operator for the following "
                          "reason: ");
    // Even a kick with no reason is answered with NOP.
    EXPECT_EQ(transport.sentWords(), QList<QByteArray>{"NOP"});
    feed(BuildFrame("SERVERQUIT", ""));
    EXPECT_EQ(session.phase(), ConnectionPhase::Offline);
    EXPECT_EQ(lastLine(), "<SYSTEM>: Disconnected from server.");

    // "OLDVERSION" without the server's minimum still ends the login.
    session.ConnectToServer("127.0.0.1");
    transport.socketState = SocketState::Connected;
    session.OnConnect();
    // OLDVERSION without its minimum-version field still ends the login.
    feed(BuildFrame("OLDVERSION", ""));
    EXPECT_EQ(session.phase(), ConnectionPhase::Offline);
}

TEST_F(Session, PingKickOpAndUserInfoAnswers)
{
    logInWithTwo();
    // PING is answered by PONG with data "-", and KICKOP by NOP with data "NOP".
    feed(msg::Build(s2c::Ping));
    feed(msg::Build(s2c::KickOp, {"behave"}));
    EXPECT_EQ(transport.sentWords(), (QList<QByteArray>{"PONG", "NOP"}));
    EXPECT_EQ(transport.sentFrames()[0].data, "-");
    EXPECT_EQ(transport.sentFrames()[1].data, "NOP");
    EXPECT_EQ(lastLine(), "<SYSTEM>: You have been kicked from the server by the operator for the following "
                          "reason: behave");

    feed(msg::Build(s2c::UserInfo, {"Host", "33", "Female", "Here", "http://x", "Hi"}));
    // Fields within their limits reach the user information window unchanged and in order.
    EXPECT_EQ(view.userInfo, (QList<QByteArray>{"Host", "33", "Female", "Here", "http://x", "Hi"}));
}

TEST_F(Session, KickReasonIsCutAndABlankOneSendsNothing)
{
    logInWithTwo();
    // A reason of only spaces sends nothing. An 80-character reason is cut to 64 and sent after
    // the player's id.
    session.room().KickUser(100000, "   ");
    EXPECT_TRUE(transport.sent.isEmpty());
    session.room().KickUser(100000, QByteArray(80, 'r'));
    ASSERT_EQ(transport.sentFrames().size(), 1);
    EXPECT_EQ(transport.sentFrames()[0].fields(), (QList<QByteArray>{"100000", QByteArray(64, 'r')}));
    // RequestUserInfo sends the id under USERINFO and writes a waiting line.
    session.room().RequestUserInfo(100000);
    EXPECT_EQ(transport.sentFrames().last().command, "USERINFO");
    EXPECT_EQ(transport.sentFrames().last().data, "100000");
    EXPECT_EQ(lastLine(), "<SYSTEM>: Please wait - getting user information...");
}

TEST_F(Session, ServerQuitEndsTheConnectionAndDropsWhatFollows)
{
    logInWithTwo();
    // The quit and a ping arrive in one read. Everything after the quit is dropped, so no PONG
    // goes out. The reason gets a period appended, which gives ".." when the reason already ends
    // in one.
    feed(msg::Build(s2c::ServerQuit, {"Server has been closed."}) + msg::Build(s2c::Ping));
    EXPECT_EQ(session.chat().transcript().lineText(session.chat().transcript().lineCount() - 2),
              "<ADMINISTRATOR>: Server has quit: Server has been closed..");
    EXPECT_EQ(lastLine(), "<SYSTEM>: Disconnected from server.");
    EXPECT_TRUE(transport.sent.isEmpty());  // no "PONG"
    EXPECT_EQ(session.phase(), ConnectionPhase::Offline);
}

TEST_F(Session, CloseResetsTheRoomButKeepsTheLabels)
{
    logIn(100000);
    sendUserList({Player(100000, "Painter")});
    feed(msg::Build(s2c::Join, {"100001", "Guest", "0"}));
    transport.socketState = SocketState::Closed;
    // Closing resets the user id, the player list and the controls, but leaves the room and admin
    // labels as they were.
    session.OnClose();

    EXPECT_EQ(lastLine(), "<SYSTEM>: Disconnected from server.");
    EXPECT_EQ(session.state().myUserId(), 0);
    EXPECT_EQ(session.players().Count(), 0);
    const ControlStates& c = controls();
    EXPECT_TRUE(c.mCONNECT);
    EXPECT_FALSE(c.mDISCONNECT);
    EXPECT_TRUE(c.mLOADIMAGE);
    EXPECT_TRUE(c.picPad);
    EXPECT_TRUE(c.tbrTools);
    EXPECT_TRUE(c.txtChat);
    EXPECT_FALSE(c.chkAutoSkipGo);
    EXPECT_FALSE(c.cmdStartGameSkipGo);
    EXPECT_EQ(c.gameButtonColour, ButtonColour::Face);
    EXPECT_EQ(c.gameButtonCaption, "Setup Game...");
    EXPECT_EQ(session.labels().labRoomName, "Den");
    EXPECT_EQ(session.labels().labAdmin, "Painter");
    EXPECT_EQ(session.phase(), ConnectionPhase::Offline);
}

TEST_F(Session, ConnectingElsewhereLeavesTheOldRoom)
{
    logIn(100000);
    sendUserList({Player(100000, "Painter"), Player(100001, "Guest")});
    ASSERT_EQ(session.players().Count(), 2);

    // Connecting to another server while in a room closes the old socket exactly once and resets
    // the room before connecting.
    session.ConnectToServer("192.0.2.7");
    EXPECT_EQ(transport.closes, 1);
    EXPECT_EQ(session.players().Count(), 0);
    EXPECT_EQ(session.state().myUserId(), 0);
    EXPECT_FALSE(controls().mDISCONNECT);
    EXPECT_FALSE(controls().chkAutoSkipGo);
    EXPECT_FALSE(controls().picPad);
    EXPECT_EQ(session.phase(), ConnectionPhase::Connecting);
    EXPECT_EQ(transport.remote, "192.0.2.7");
}

TEST_F(Session, ThePadStaysDisabledWhenTheBrowserConnectsOverAnOpenSocket)
{
    // Whatever the old socket was doing, the browser's connect leaves the
    // pad disabled until the new connection is made; the command leaves it.
    struct Case {
        SocketState old;
        bool disablePad;
        bool padAfter;
    } cases[] = {
        {SocketState::Closed, true, false},     {SocketState::Connecting, true, false},
        {SocketState::Connected, true, false},  {SocketState::ResolvingHost, true, false},
        {SocketState::Connecting, false, true}, {SocketState::Connected, false, true},
    };
    for (const Case& c : cases) {
        // Labels each failure with the old socket state as an integer.
        SCOPED_TRACE(int(c.old));
        transport.socketState = c.old;
        session.ConnectToServer("192.0.2.8", c.disablePad);
        EXPECT_EQ(controls().picPad, c.padAfter);
        EXPECT_EQ(session.phase(), ConnectionPhase::Connecting);
    }
}

TEST_F(Session, ErrorTextsByNumber)
{
    struct Case {
        int number;
        QString description;
        QString text;
    };
    // 10061, 11001 and 11004 map to fixed texts and ignore the description. Any other number is
    // shown as "Socket Error [n] - description.". Every case ends offline, with connect and the
    // pad enabled.
    const Case cases[] = {
        {10061, "refused", QLatin1String(text::kRefused)},
        {11001, "", QLatin1String(text::kHostNotFound)},
        {11004, "", QLatin1String(text::kHostNotFound)},
        {5, "Socket operation timed out", "Socket Error [5] - Socket operation timed out."},
    };
    for (const Case& c : cases) {
        session.ConnectToServer("somewhere");
        session.OnError(c.number, c.description);
        EXPECT_EQ(lastLine(), QStringLiteral("<SYSTEM>: ") + c.text);
        EXPECT_TRUE(controls().mCONNECT);
        EXPECT_FALSE(controls().mDISCONNECT);
        EXPECT_TRUE(controls().picPad);
        EXPECT_EQ(session.phase(), ConnectionPhase::Offline);
    }
}

TEST_F(Session, ErrorKeepsTheGameButtonsColour)
{
    logIn(100000);
    sendUserList({Player(100000, "Painter")});
    feed(msg::Build(s2c::Join, {"100001", "Guest", "0"}));
    // After an error the button keeps its green colour even though it becomes disabled.
    session.OnError(10053, "aborted");
    EXPECT_EQ(controls().gameButtonColour, ButtonColour::Green);
    EXPECT_FALSE(controls().cmdStartGameSkipGo);
    EXPECT_EQ(controls().gameButtonCaption, "Setup Game...");
}

TEST_F(Session, OldVersionExplainsAndGoesOffline)
{
    struct Case {
        QByteArray downloadPage;
        QString line;
    };
    const Case cases[] = {
        {"http://get.example/dl",
         "<SYSTEM>: Sorry, but you are using an old version of the Doodlevox client. You will need to go to "
         "http://get.example/dl and download the latest version."},
        // Without a download address the line names the setting that is missing.
        {"", "<SYSTEM>: Sorry, but you are using an old version of the Doodlevox client. You will need to "
             "download the latest version. No download address is set. Add \"Download Host\" to the [Links] "
             "section of Client.ini."},
    };
    // The old-version line comes just before the disconnect line and is followed by a closed
    // socket. When no download page is set, the line names the missing setting instead.
    for (const Case& c : cases) {
        session.state().SetDownloadPage(c.downloadPage);
        session.ConnectToServer("127.0.0.1");
        transport.socketState = SocketState::Connected;
        session.OnConnect();
        feed(msg::Build(s2c::OldVersion, {"99304"}));
        EXPECT_EQ(session.chat().transcript().lineText(session.chat().transcript().lineCount() - 2), c.line);
        EXPECT_EQ(lastLine(), "<SYSTEM>: Disconnected from server.");
        EXPECT_TRUE(controls().mCONNECT);
        EXPECT_EQ(transport.socketState, SocketState::Closed);
    }
}

TEST_F(Session, AServerThatNeverEndsAFrameIsCutOff)
{
    logInWithTwo();
    // Half the bound of unterminated bytes is tolerated. A further full bound takes the total to
    // 1.5 times the limit, which triggers the overflow notice, goes offline and closes the socket.
    feed(QByteArray(FrameReader::kMaxUnterminated / 2, 'x'));
    EXPECT_EQ(session.phase(), ConnectionPhase::InRoom);
    feed(QByteArray(FrameReader::kMaxUnterminated, 'x'));
    EXPECT_EQ(lastLine(), QStringLiteral("<SYSTEM>: ") + QLatin1String(text::kReceiveOverflow));
    EXPECT_EQ(session.phase(), ConnectionPhase::Offline);
    EXPECT_EQ(transport.socketState, SocketState::Closed);
    EXPECT_TRUE(controls().mCONNECT);

    // The next connection starts with an empty buffer.
    logIn(100005);
    EXPECT_EQ(session.state().myUserId(), 100005);

    // A frame over the bound is not handled even when its terminator came with it.
    sendUserList({Player(100000, "@Host"), Player(100005, "Painter")});
    const int lines = session.chat().transcript().lineCount();
    // Both frames arrive in one read. The small SAY comes first, and the second frame goes over
    // the bound even though it is terminated.
    feed(msg::Build(s2c::Say, {"100000", "hi"}) +
         BuildFrame("SAY", "100000\x03" + QByteArray(FrameReader::kMaxUnterminated, 'x')));
    EXPECT_EQ(session.chat().transcript().lineCount(), lines + 1);
    EXPECT_EQ(lastLine(), QStringLiteral("<SYSTEM>: ") + QLatin1String(text::kReceiveOverflow));
    EXPECT_EQ(session.phase(), ConnectionPhase::Offline);
}

TEST_F(Session, DisconnectSendsPartAndNothingIsSentWhileClosed)
{
    // Disconnect while offline sends nothing; from inside a room it sends PART with "Quitting.".
    session.Disconnect();
    EXPECT_TRUE(transport.sent.isEmpty());
    logInWithTwo();
    session.Disconnect();
    ASSERT_EQ(transport.sentFrames().size(), 1);
    EXPECT_EQ(transport.sentFrames()[0].command, "PART");
    EXPECT_EQ(transport.sentFrames()[0].data, "Quitting.");
}

TEST_F(Session, AFloodOfJoinsIsBounded)
{
    logInWithTwo();
    QByteArray flood;
    // These are kMaxEntries + 10 joins, all with distinct ids. The list stops at kMaxEntries, and
    // the transcript never grows past kMaxLines.
    for (int i = 0; i < PlayerList::kMaxEntries + 10; ++i)
        flood += msg::Build(s2c::Join, {QByteArray::number(200000 + i), "bot", "0"});
    feed(flood);
    EXPECT_EQ(session.players().Count(), PlayerList::kMaxEntries);
    EXPECT_LE(session.chat().transcript().lineCount(), Transcript::kMaxLines);
}

TEST_F(Session, ARepeatedIdUpdatesItsEntryInPlace)
{
    logInWithTwo();
    // A JOIN with an id already in the room renames that entry in row 0 instead of adding a row.
    feed(msg::Build(s2c::Join, {"100000", "Again", "1"}));
    EXPECT_EQ(session.players().Count(), 2);
    EXPECT_EQ(session.players().RowOf(100000), 0);
    EXPECT_EQ(session.players().Text(100000), "Again");
}

} // namespace

namespace {

// ---- the floating chat bar ---------------------------------------------------------------------

QStringList Lines(const Transcript& transcript)
{
    // Collects every transcript line's text in order, so whole transcripts can be compared.
    QStringList lines;
    for (int i = 0; i < transcript.lineCount(); ++i)
        lines.append(transcript.lineText(i));
    return lines;
}

TEST_F(Session, FloatingAndDockingTheChatBarKeepOneTranscript)
{
    logInWithTwo();
    feed(msg::Build(s2c::Say, {"100000", "before"}));
    // This snapshot lets the checks below prove that floating and docking neither drop nor
    // duplicate lines.
    const QStringList before = Lines(session.chat().transcript());

    session.chat().FloatChatBar();
    EXPECT_TRUE(session.chat().chatBarFloats());
    feed(msg::Build(s2c::Say, {"100000", "during"}));
    EXPECT_EQ(Lines(session.chat().transcript()), before + QStringList({"<HOST>: during"}));

    session.chat().DockChatBar();
    EXPECT_FALSE(session.chat().chatBarFloats());
    feed(msg::Build(s2c::Say, {"100000", "after"}));
    EXPECT_EQ(Lines(session.chat().transcript()), before + QStringList({"<HOST>: during", "<HOST>: after"}));

    // The lines keep their formatting: the speaker stays bold.
    const QTextBlock line = session.chat().transcript().document().findBlockByNumber(before.size());
    QTextCursor cursor(line);
    cursor.setPosition(line.position() + 2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
}

// Both item models the windows show are checked by Qt's model tester after
// every change (a row announced wrongly aborts the run), and show what the
// list holds.
TEST_F(Session, PlayerModelsFollowTheListThroughARoomsLife)
{
    using Tester = QAbstractItemModelTester;
    // Fatal mode makes any wrongly announced model change abort the run.
    const Tester mainList(&session.playerModel(), Tester::FailureReportingMode::Fatal);
    const Tester barList(&session.barPlayers(), Tester::FailureReportingMode::Fatal);
    // Lists each row of the main model as "name:score".
    const auto rows = [this] {
        QStringList shown;
        const QAbstractItemModel& model = session.playerModel();
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.index(row, 0).data().toString() + QLatin1Char(':') + model.index(row, 1).data().toString());
        return shown;
    };
    logInWithTwo();
    feed(msg::Build(s2c::Join, {"100002", "Late", "0"}));
    // The Part removes row 0. The PointsChg then sets Late's score to -7, and the NickChg renames
    // Painter.
    feed(msg::Build(s2c::Part, {"100000", "bye"}));  // the first row
    feed(msg::Build(s2c::PointsChg, {"100002", "-7"}));
    feed(msg::Build(s2c::NickChg, {"100001", "Pen"}));
    EXPECT_EQ(rows(), QStringList({"Pen:0", "Late:-7"}));
    // Resetting the scores sets every shown score to 0.
    feed(msg::Build(s2c::ResetScores));
    EXPECT_EQ(rows(), QStringList({"Pen:0", "Late:0"}));
    // Closing empties the model.
    session.OnClose();
    EXPECT_EQ(rows(), QStringList());
}

TEST_F(Session, ChatBarListShowsColoursOnlyOnceTheyChangeAfterItOpened)
{
    logInWithTwo();
    PlayerList& list = session.players();
    // A colour and an away flag are both set before the bar opens.
    list.SetColour(100000, colour::kArtist);
    feed(msg::Build(s2c::Away, {"100001", "1"}));
    QAbstractItemModel& bar = session.barPlayers();
    const auto shown = [&](int row, int column, int role) { return bar.index(row, column).data(role); };

    // The bar takes its rows when it opens. Fonts set earlier show, but the colour set earlier
    // does not.
    session.chat().FloatChatBar();
    ASSERT_EQ(bar.rowCount(), 2);
    EXPECT_EQ(shown(0, PlayerListModel::UserColumn, Qt::DisplayRole), "Host");
    EXPECT_EQ(shown(0, PlayerListModel::ScoreColumn, Qt::DisplayRole), "0");
    EXPECT_TRUE(shown(0, PlayerListModel::UserColumn, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(shown(1, PlayerListModel::UserColumn, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(shown(0, PlayerListModel::UserColumn, Qt::ForegroundRole).isValid());  // default colour
    EXPECT_EQ(list.Colour(100000), colour::kArtist);                               // the main list keeps it

    // Every later change reaches both, colours included.
    list.SetColour(100001, colour::kFoundWord);
    // A colour changed after opening reaches the bar, in the score column too, while row 0 stays
    // uncoloured.
    EXPECT_EQ(shown(1, PlayerListModel::ScoreColumn, Qt::ForegroundRole).value<QBrush>().color(), colour::kFoundWord);
    EXPECT_FALSE(shown(0, PlayerListModel::UserColumn, Qt::ForegroundRole).isValid());
    list.SetScore(100000, 12);
    feed(msg::Build(s2c::Join, {"100002", "Late", "0"}));
    EXPECT_EQ(shown(0, PlayerListModel::ScoreColumn, Qt::DisplayRole), "12");
    ASSERT_EQ(bar.rowCount(), 3);
    EXPECT_EQ(shown(2, PlayerListModel::UserColumn, Qt::DisplayRole), "Late");
    EXPECT_EQ(list.IdAt(2), 100002);  // a row of the bar's list names the same player
    // SetAllColours reaches the bar's rows as well.
    list.SetAllColours(colour::kBlack);
    EXPECT_EQ(shown(0, PlayerListModel::UserColumn, Qt::ForegroundRole).value<QBrush>().color(), colour::kBlack);

    // Opening the bar again holds the colours back again.
    session.chat().DockChatBar();
    list.SetColour(100000, colour::kArtist);
    session.chat().FloatChatBar();
    EXPECT_FALSE(shown(0, PlayerListModel::UserColumn, Qt::ForegroundRole).isValid());

    session.OnClose();
    // Closing empties the bar's list too.
    EXPECT_EQ(bar.rowCount(), 0);
}

} // namespace
