/*
 * Tests a bot's client session against server frames fed by hand: its login handshake, ping
 * answers, room actions, game start, paced drawing and guessing on a virtual clock, and how it
 * tracks players, chat and drawing. The fixture builds a session whose output callback parses each
 * written frame into sent, so tests compare commands and fields. logIn plays the server's side of
 * a whole login and clears sent afterwards. A last check ties the message catalogue to the words
 * the bot reads.
 */
#include "bot/BotSession.h"

#include "shared/Constants.h"
#include "shared/Messages.h"
#include "shared/Version.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace dv;
using dv::bot::BotSession;

namespace {

// A whole frame with its fields joined by the field separator.
QByteArray F(const char* command, const QList<QByteArray>& fields)
{
    return BuildFrame(command, JoinFields(fields));
}

// A session on a virtual clock whose output frames are collected.
struct BotSessionTest : ::testing::Test {
    VirtualClock clock;
    std::unique_ptr<RandomSource> random = MakeRandomSource(7);
    QList<Frame> sent;
    bot::Profile profile;
    std::unique_ptr<BotSession> session;

    // Rebuilds the session from the current profile, so a test that changes profile calls it
    // again; the callback fails the test on any write lacking the terminator and strips that byte
    // before parsing.
    void make()
    {
        session = std::make_unique<BotSession>(profile, clock, *random, [this](const QByteArray& bytes) {
            ASSERT_TRUE(bytes.endsWith(kFrameTerminator)) << bytes.toStdString();
            sent.append(Frame::Parse(bytes.chopped(1)));
        });
    }
    void SetUp() override { make(); }

    // received returns false when the session rejects its input, as the last test shows; every
    // reply fed here must be accepted.
    void serverSays(const QByteArray& bytes) { ASSERT_TRUE(session->received(bytes)); }
    QList<QByteArray> commandsSent() const
    {
        QList<QByteArray> words;
        for (const Frame& f : sent)
            words.append(f.command);
        return words;
    }
    // The whole login with the server's replies; the room holds the bot and one other player.
    void logIn(std::int64_t id = 100004)
    {
        session->connected();
        serverSays(F(kServerGreeting, {"099"}));
        serverSays(F("USEROK", {QByteArray::number(id)}));
        serverSays(F("PASSOK", {"Hello", "Room", "-", "1", "10"}));
        serverSays(F("ULIST", {"100001", "@Ann", "0", "5", QByteArray::number(id), "Bot", "0", "0"}));
        serverSays(F("ULISTEND", {""}));
        ASSERT_TRUE(session->isLoggedIn());
        sent.clear();
    }
};

TEST_F(BotSessionTest, LogsInStepByStepWithTheProfile)
{
    // A 30-character nickname and age "100" go in; the USER check below expects the nickname cut
    // to 20 characters and the age field "10".
    profile.nickname = QByteArray(30, 'n');
    profile.age = "100";
    make();
    bool loggedIn = false;
    session->onLoggedIn = [&] { loggedIn = true; };

    session->connected();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].command, kClientGreeting);
    EXPECT_EQ(sent[0].data, VersionText());

    // The greeting reply arrives a byte at a time: still exactly one "USER".
    for (char byte : F(kServerGreeting, {"099"}))
        serverSays(QByteArray(1, byte));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].command, "USER");
    EXPECT_EQ(sent[1].fields(),
              (QList<QByteArray>{QByteArray(20, 'n'), "0", "10", "Male", "Loopback", "", ""}));

    serverSays(F("USEROK", {"100004"}) + F("PASSOK", {"motd", "Room", "-", "1", "10"}));
    EXPECT_EQ(session->connectionId(), 100004);
    EXPECT_EQ(commandsSent(), (QList<QByteArray>{kClientGreeting, "USER", "PASS", "ULISTREQ"}));
    EXPECT_EQ(sent[2].data, "<none>");
    EXPECT_FALSE(loggedIn);

    // Ann's away field of 1 shows as away, and the bot's own row is kept as a player, giving two.
    serverSays(F("ULIST", {"100001", "@Ann", "1", "5", "100004", "nnn", "0", "0"}));
    serverSays(F("ULISTEND", {""}));
    EXPECT_TRUE(loggedIn);
    ASSERT_EQ(session->players().Count(), 2);
    EXPECT_EQ(session->players().At(0).nickname, "@Ann");
    EXPECT_EQ(session->players().At(0).score, 5);
    EXPECT_TRUE(session->players().At(0).away);
    EXPECT_EQ(session->players().At(1).id, 100004);
}

// PING is answered before the greeting reply and in the middle of the handshake, so PONG
// interleaves with the login frames; after setAnswersPing(false) sent keeps only the earlier PONG.
TEST_F(BotSessionTest, AnswersPingInEveryStateUnlessToldNotTo)
{
    session->connected();
    serverSays(F("PING", {"-"}));
    serverSays(F(kServerGreeting, {"099"}) + F("PING", {"-"}));
    EXPECT_EQ(commandsSent(), (QList<QByteArray>{kClientGreeting, "PONG", "USER", "PONG"}));

    logIn();
    serverSays(F("PING", {"-"}));
    EXPECT_EQ(commandsSent(), (QList<QByteArray>{"PONG"}));

    session->setAnswersPing(false);
    serverSays(F("PING", {"-"}));
    EXPECT_EQ(sent.size(), 1);
}

// OLDVERSION arrives ahead of the greeting reply in the same read; the greeting after it gets no
// USER because the session is already Refused.
TEST_F(BotSessionTest, OldVersionRefusalIsReportedAndEndsTheLogin)
{
    QByteArray reason;
    session->onRefused = [&](const QByteArray& why) { reason = why; };
    session->connected();
    serverSays(F("OLDVERSION", {"99304"}) + F(kServerGreeting, {"099"}));
    EXPECT_EQ(session->state(), BotSession::State::Refused);
    EXPECT_EQ(reason, "99304");
    EXPECT_EQ(commandsSent(), (QList<QByteArray>{kClientGreeting}));
}

// Say and draw before the login send nothing and are not queued: after it only the three later
// commands appear.
TEST_F(BotSessionTest, RoomActionsWaitForTheLogin)
{
    session->connected();
    session->say("too early");
    session->draw({DrawCode::CL, {}, 0});
    EXPECT_EQ(commandsSent(), (QList<QByteArray>{kClientGreeting}));
    logIn();
    session->say("hello");
    session->draw({DrawCode::CL, {}, 0});
    session->part("going");
    EXPECT_EQ(commandsSent(), (QList<QByteArray>{"SAY", "CL", "PART"}));
    EXPECT_EQ(sent[0].data, "hello");
    EXPECT_EQ(sent[2].data, "going");
}

// Before the login startGame sends nothing; after it, fields 3 and 4 carry the round count and the
// list names, each preceded by a 0x04 byte as the expectation spells out.
TEST_F(BotSessionTest, StartsAGameWithTheChosenLists)
{
    session->startGame(5, {"Animals", "Food"});
    EXPECT_TRUE(sent.isEmpty());  // not logged in yet
    logIn();
    session->startGame(5, {"Animals", "Food"});
    ASSERT_EQ(commandsSent(), (QList<QByteArray>{"STARTGAME"}));
    const QList<QByteArray> fields = sent[0].fields();
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields[3], "5");
    EXPECT_EQ(fields[4], "\x04" "Animals\x04" "Food");
}

// Frames drawn equal rate times time: 1 a second over 3000 ms gives 3, 2500 a second over 100 ms
// gives 250. Each case starts a fresh session, and rate 0 stops drawing so another second adds
// nothing.
TEST_F(BotSessionTest, DrawsAtTheRateItIsGiven)
{
    struct Case {
        int rate;
        int advanceMs;
        long long frames;
    };
    for (const Case c : {Case{1, 3000, 3}, Case{50, 1000, 50}, Case{500, 1000, 500}, Case{2500, 100, 250}}) {
        make();
        sent.clear();
        logIn();
        session->setDrawing(c.rate);
        clock.advance(c.advanceMs);
        EXPECT_EQ(session->framesDrawn(), c.frames) << "rate " << c.rate;
        EXPECT_EQ(sent.size(), c.frames) << "rate " << c.rate;
        session->setDrawing(0);
        clock.advance(1000);
        EXPECT_EQ(session->framesDrawn(), c.frames) << "rate " << c.rate << " after stopping";
    }
}

// At 1000 a second for 2000 ms exactly 2000 frames go out. Each must be a known draw code: CU
// opens a stroke and resets the continuity check, PA's first field stays below 24, DW's second
// field is 2 to the power of the first minus 1 (3 gives 4), and FH segments chain end to start
// inside the pad.
TEST_F(BotSessionTest, RandomStrokesAreContinuousAndStayOnThePad)
{
    logIn();
    session->setDrawing(1000);
    clock.advance(2000);
    ASSERT_EQ(sent.size(), 2000);
    ASSERT_EQ(sent[0].command, "CU") << "a stroke opens with an undo snapshot";
    int strokes = 0;
    std::optional<std::pair<int, int>> end;
    for (const Frame& f : sent) {
        const auto code = FindDrawCode(f.command);
        ASSERT_TRUE(code.has_value()) << f.command.toStdString();
        if (*code == DrawCode::CU) {
            ++strokes;
            end.reset();
            continue;
        }
        const auto fields = msg::Parse(DrawSpec(*code), f.data);
        ASSERT_TRUE(fields.has_value()) << f.command.toStdString();
        if (*code == DrawCode::PA) {
            EXPECT_LT((*fields)[0].toInt(), 24);
        } else if (*code == DrawCode::DW) {
            EXPECT_EQ(1 << ((*fields)[0].toInt() - 1), (*fields)[1].toInt());
        } else {
            ASSERT_EQ(*code, DrawCode::FH);
            const int x1 = (*fields)[0].toInt(), y1 = (*fields)[1].toInt();
            const int x2 = (*fields)[2].toInt(), y2 = (*fields)[3].toInt();
            if (end) {
                EXPECT_EQ(std::make_pair(x1, y1), *end) << "each segment starts where the last ended";
            }
            for (const auto& [x, y] : {std::pair(x1, y1), std::pair(x2, y2)}) {
                EXPECT_TRUE(x >= 0 && x < kPadWidth) << x;
                EXPECT_TRUE(y >= 0 && y < kPadHeight) << y;
            }
            end = std::pair(x2, y2);
        }
    }
    // More than 20 strokes in 2000 frames shows strokes end and new ones begin.
    EXPECT_GT(strokes, 20);
}

// WhenArtist drawing and guessing both wait for NEWARTIST; with no round open nothing is sent.
TEST_F(BotSessionTest, DrawsOnlyAsArtistAndGuessesOnlyWhileAnotherDraws)
{
    logIn(100004);
    session->setDrawing(10, BotSession::DrawWhen::WhenArtist);
    session->setGuessing({"cat", "dog"}, 1000);
    clock.advance(2000);
    EXPECT_TRUE(sent.isEmpty()) << "no round open";

    // Another player is artist: with 1000 given to setGuessing, three SAYs come in 3000 ms, each a
    // word from the list, and no drawing.
    serverSays(F("NEWARTIST", {"100001"}));
    clock.advance(3000);
    EXPECT_EQ(commandsSent(), (QList<QByteArray>{"SAY", "SAY", "SAY"}));
    for (const Frame& f : sent)
        EXPECT_TRUE(f.data == "cat" || f.data == "dog") << f.data.toStdString();

    sent.clear();
    // Now the bot (100004) is artist: NEWWORD sets its secret word, it draws 10 frames in a second
    // and guesses nothing; ENDOFROUND then stops the drawing.
    serverSays(F("ENDOFROUND", {"horse"}) + F("NEWARTIST", {"100004"}) + F("NEWWORD", {"kite"}));
    EXPECT_EQ(session->secretWord(), "kite");
    clock.advance(1000);
    EXPECT_EQ(session->framesDrawn(), 10);
    EXPECT_FALSE(commandsSent().contains("SAY"));

    serverSays(F("ENDOFROUND", {"kite"}));
    clock.advance(1000);
    EXPECT_EQ(session->framesDrawn(), 10) << "the round is over";
}

TEST_F(BotSessionTest, KeepsThePlayerListAndReportsChatAndDrawing)
{
    logIn(100004);
    QList<std::pair<std::int64_t, QByteArray>> chat;
    QList<DrawCommand> drawn;
    session->onChat = [&](std::int64_t id, const QByteArray& text) { chat.append({id, text}); };
    session->onDraw = [&](const DrawCommand& c) { drawn.append(c); };

    // One read with five frames: Cy joins and gets 40 points, Ann becomes Anna, the bot's own PART
    // removes it, and a PART for the unknown id 999 changes nothing.
    serverSays(F("JOIN", {"100007", "Cy", "1"}) + F("NICKCHG", {"100001", "Anna"}) +
               F("POINTSCHG", {"100007", "40"}) + F("PART", {"100004", "bye"}) + F("PART", {"999", "x"}));
    QList<QByteArray> names;
    for (const client::Player& p : session->players())
        names.append(p.nickname + ":" + QByteArray::number(p.score));
    EXPECT_EQ(names, (QList<QByteArray>{"Anna:5", "Cy:40"}));

    // Asking again replaces the list.
    serverSays(F("ULIST", {"100009", "Di", "0", "0"}) + F("ULISTEND", {""}));
    ASSERT_EQ(session->players().Count(), 1);
    EXPECT_EQ(session->players().At(0).nickname, "Di");

    // Chat reaches onChat with its sender; the whole FH and CL reach onDraw with sender and
    // values.
    serverSays(F("SAY", {"100001", "hi there"}) + F("FH", {"100001", "1", "2", "3", "4"}) +
               F("FH", {"100001", "1", "2"}) + F("CL", {"-"}));
    EXPECT_EQ(chat, (QList<std::pair<std::int64_t, QByteArray>>{{100001, "hi there"}}));
    ASSERT_EQ(drawn.size(), 2) << "a short FH is ignored";
    EXPECT_EQ(drawn[0].senderId, 100001);
    EXPECT_EQ(drawn[0].values[3], 4);
    EXPECT_EQ(drawn[1].code, DrawCode::CL);
}

// A word added to the catalogue must be read by the bot or listed as ignored
// on purpose; the list names only words the bot does not read.
TEST(BotWords, EveryServerWordIsReadOrIgnoredOnPurpose)
{
    // For every word the server may send, Reads and membership in kIgnoredWords must differ: a
    // word both read and listed, or neither, fails.
    for (const msg::MessageSpec* spec : msg::AllMessages()) {
        if (spec->direction == msg::Direction::ToServer)
            continue;
        const bool ignored = std::ranges::count(bot::kIgnoredWords, spec) > 0;
        EXPECT_NE(BotSession::Reads(spec->wordView()), ignored) << spec->word;
    }
}

TEST_F(BotSessionTest, AServerThatNeverEndsAFrameIsCutOff)
{
    session->connected();
    // One byte past kMaxUnterminated with no terminator makes received return false.
    EXPECT_FALSE(session->received(QByteArray(FrameReader::kMaxUnterminated + 1, 'x')));
}

} // namespace
