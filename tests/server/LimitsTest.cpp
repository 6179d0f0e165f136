// What keeps one peer from crowding out the others: connection limits, the
// login deadline, pacing by token buckets (no frame is ever dropped), and
// room-password guessing. Virtual time through the recording effects.

#include "RecordingEffects.h"

#include "server/core/FloodControl.h"
#include "shared/Frame.h"
#include "shared/Messages.h"
#include "shared/Version.h"

using namespace dv;
using namespace dv::test;
using Frames = std::vector<std::string>;

namespace {

TEST(TokenBucket, RefillsAtItsRateUpToItsBurst)
{
    TokenBucket bucket(PaceLimit{5, 20});
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(bucket.take(1000)) << i;
    EXPECT_FALSE(bucket.take(1000));
    EXPECT_EQ(bucket.msUntilToken(1000), 200);
    EXPECT_FALSE(bucket.take(1199));
    EXPECT_TRUE(bucket.take(1200));
    // A long quiet spell fills it to its burst, no further.
    int taken = 0;
    while (bucket.take(100000))
        ++taken;
    EXPECT_EQ(taken, 20);

    TokenBucket unlimited(PaceLimit{0, 0});
    for (int i = 0; i < 100000; ++i)
        ASSERT_TRUE(unlimited.take(0));
}

TEST(PasswordGuard, FiveFailuresWithinAMinuteLockOutForAMinute)
{
    PasswordGuard guard;
    const QString a = QStringLiteral("10.0.0.1");
    // Four failures, then a fifth only after the first has aged out: no lock.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(guard.recordFailure(a, i * 1000));
    EXPECT_FALSE(guard.recordFailure(a, 60000));
    EXPECT_FALSE(guard.isLockedOut(a, 60000));
    EXPECT_TRUE(guard.recordFailure(a, 60001));
    EXPECT_TRUE(guard.isLockedOut(a, 120000));
    EXPECT_FALSE(guard.isLockedOut(QStringLiteral("10.0.0.2"), 120000));
    EXPECT_FALSE(guard.isLockedOut(a, 120001));
}

class Limits : public CoreTest {
protected:
    // The defaults of the settings, each limit as shipped.
    void restartWithDefaults(ServerSettings settings = {}) { restart(std::move(settings)); }
    int logIn(int slot, const QByteArray& nickname, const QByteArray& password = msg::c2s::kNoPassword)
    {
        send(slot, kClientGreeting, VersionText());
        sendFields(slot, "USER", {nickname, "0", "25", "Male", "Here", "http://x", "Hi"});
        send(slot, "PASS", password);
        send(slot, "ULISTREQ", "-");
        fx.clearFrames();
        return slot;
    }
    int joinFrom(const QString& address, const QByteArray& nickname) { return logIn(connect(address), nickname); }
    // Moves time on, answering every "PING" the way clients do.
    void run(std::int64_t ms)
    {
        for (; ms > 0; ms -= 100) {
            clock.advance(std::min<std::int64_t>(ms, 100));
            for (int slot = 1; slot <= core->slotTable().size(); ++slot) {
                if (!core->slotTable()[slot].isFree() && core->slotTable()[slot].pingPending)
                    send(slot, "PONG", "-");
            }
        }
    }
    static QByteArray draw(int n) { return BuildFrame("FH", QByteArray::number(n) + "\x03" "1\x03" "2\x03" "3"); }
    static std::string relayed(const QByteArray& id, int n) { return "FH " + id.toStdString() + "|" + std::to_string(n) + "|1|2|3"; }
};

// ---- connections ------------------------------------------------------------------------

TEST_F(Limits, ConnectionsAreLimitedInAllAndPerAddressExceptForExemptAddresses)
{
    ServerSettings settings;
    settings.maxConnections = 5;
    settings.maxConnectionsPerAddress = 2;
    restartWithDefaults(settings);
    const QString far = QStringLiteral("10.1.1.1");
    EXPECT_NE(connect(far), 0);
    EXPECT_NE(connect(far), 0);
    EXPECT_EQ(connect(far), 0);
    ASSERT_EQ(fx.refused.size(), 1);
    EXPECT_EQ(fx.refused.last(), msg::Build(msg::s2c::ServerMsg,
                                            {"There are too many connections from your address, please try "
                                             "again later."}));
    EXPECT_EQ(fx.logs.last().text,
              QStringLiteral("A connection from 10.1.1.1 was refused: There are too many connections from your "
                             "address, please try again later."));
    // 127.0.0.1 is exempt from the per-address limit; 127.0.0.2 is not.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(connect(QStringLiteral("127.0.0.1")), 0);
    EXPECT_EQ(core->connectionCount(), 5);
    EXPECT_EQ(connect(QStringLiteral("10.2.2.2")), 0);
    EXPECT_EQ(fx.refused.last(), msg::Build(msg::s2c::ServerMsg, {"The server is full, please try again later."}));
    core->peerClosed(1);
    EXPECT_NE(connect(QStringLiteral("127.0.0.2")), 0);
    EXPECT_EQ(core->connectionCount(), 5);
    EXPECT_EQ(fx.refused.size(), 2);

    // A flood of refused connections writes one log line a second, not one
    // each (the refusal for a full server above was within the second too).
    const qsizetype logsBefore = fx.logs.size();
    for (int i = 0; i < 1000; ++i)
        connect(far);
    EXPECT_EQ(fx.refused.size(), 1002);
    clock.advance(1000);
    connect(far);
    EXPECT_EQ(fx.logs.size(), logsBefore + 1);
    EXPECT_TRUE(fx.logs.last().text.endsWith(QStringLiteral("(1001 more refused since the last line)")));
}

TEST_F(Limits, AConnectionThatDoesNotLogInWithinTheDeadlineIsClosed)
{
    restartWithDefaults();
    const int watcher = joinFrom(QStringLiteral("10.0.0.50"), "ann");
    const int idle = connect();
    const int slow = connect();
    run(59000);
    logIn(slow, "bob");
    EXPECT_EQ(core->slotTable()[slow].loginState, kLoggedIn);
    EXPECT_TRUE(isOpen(idle));
    run(1000);
    EXPECT_FALSE(isOpen(idle));
    EXPECT_TRUE(fx.logTexts(LogKind::Connections)
                    .contains(QStringLiteral(
                        "Unknown User (10.0.0.2) did not log in within 60 seconds; the connection was closed.")));
    const Frames seen = frames(watcher);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "PART 100001|Server closed connection"), seen.end());
    // Logged in, or logged in and then kicked: the deadline no longer applies.
    core->kickUser(idOf(slow), "out");
    run(120000);
    EXPECT_TRUE(isOpen(slow));
    EXPECT_TRUE(isOpen(watcher));
    EXPECT_EQ(core->connectionCount(), 2);
}

// ---- pacing -------------------------------------------------------------------------------

TEST_F(Limits, AClientAtTheLimitRatesLosesNothingAndIsNeverHeld)
{
    restartWithDefaults();
    const int artist = joinFrom(QStringLiteral("10.0.0.1"), "ann");
    const int other = joinFrom(QStringLiteral("10.0.0.2"), "bob");
    // A burst of 2000 drawing frames, then 500 a second for two seconds.
    QByteArray burst;
    for (int n = 0; n < 2000; ++n)
        burst += draw(n);
    arrive(artist, burst);
    for (int n = 2000; n < 3000; ++n) {
        clock.advance(2);
        send(artist, "FH", QByteArray::number(n) + "\x03" "1\x03" "2\x03" "3");
    }
    // 20 chat lines at once, then 5 a second; 3 game starts at once, then one each 2 s.
    for (int n = 0; n < 20; ++n)
        send(other, "SAY", QByteArray::number(n));
    for (int n = 20; n < 30; ++n) {
        clock.advance(200);
        send(other, "SAY", QByteArray::number(n));
    }
    EXPECT_EQ(fx.readingStops, 0);
    EXPECT_TRUE(fx.notReading.isEmpty());
    const Frames got = frames(other);
    ASSERT_EQ(got.size(), 3000u + 30u);
    for (int n = 0; n < 3000; ++n)
        ASSERT_EQ(got[std::size_t(n)], relayed(id(artist), n));
    for (int n = 0; n < 30; ++n)
        ASSERT_EQ(got[std::size_t(3000 + n)], "SAY 100001|" + std::to_string(n));
}

TEST_F(Limits, AFlooderIsSlowedToItsRateWithoutLossWhileTheOthersGoOn)
{
    restartWithDefaults();
    const int flooder = joinFrom(QStringLiteral("10.0.0.1"), "ann");
    const int other = joinFrom(QStringLiteral("10.0.0.2"), "bob");
    QByteArray flood;
    for (int n = 0; n < 3000; ++n)
        flood += draw(n);
    arrive(flooder, flood + BuildFrame("SAY", "done"));
    // The burst goes through at once; then the flooder's socket is not read.
    Frames got = frames(other);
    EXPECT_EQ(got.size(), 2000u);
    EXPECT_TRUE(fx.notReading.contains(flooder));
    // Somebody else is not held up meanwhile.
    send(other, "SAY", "hi");
    EXPECT_EQ(frames(other), Frames{"SAY 100001|hi"});
    clock.advance(1000);
    Frames more = frames(other);
    EXPECT_NEAR(double(more.size()), 500, 2);
    got.insert(got.end(), more.begin(), more.end());
    clock.advance(1100);
    more = frames(other);
    got.insert(got.end(), more.begin(), more.end());
    ASSERT_EQ(got.size(), 3001u);
    for (int n = 0; n < 3000; ++n)
        ASSERT_EQ(got[std::size_t(n)], relayed(id(flooder), n));
    EXPECT_EQ(got.back(), "SAY 100000|done");
    EXPECT_FALSE(fx.notReading.contains(flooder));
    EXPECT_TRUE(isOpen(flooder));
}

TEST_F(Limits, ChatAndGameCommandsHaveTheirOwnBuckets)
{
    restartWithDefaults();
    const int a = joinFrom(QStringLiteral("10.0.0.1"), "ann");
    const int b = joinFrom(QStringLiteral("10.0.0.2"), "bob");
    clock.advance(1000); // the user-list request of the login took a token
    QByteArray lines;
    for (int n = 0; n < 25; ++n)
        lines += BuildFrame("SAY", QByteArray::number(n));
    arrive(a, lines);
    EXPECT_EQ(frames(b).size(), 20u);
    clock.advance(200);
    EXPECT_EQ(frames(b), Frames{"SAY 100000|20"});
    clock.advance(800);
    EXPECT_EQ(frames(b).size(), 4u);

    // "STARTGAME": bursts of 3, then one each 2 s (the game itself needs lists).
    QByteArray starts;
    for (int n = 0; n < 5; ++n)
        starts += BuildFrame("STARTGAME", "Room\x03" "Fun\x03" "8\x03" "3\x03" "\x04Nope");
    arrive(b, starts);
    EXPECT_EQ(frames(b).size(), 3u); // one "NOTICE" each: no such list
    clock.advance(1999);
    EXPECT_TRUE(frames(b).empty());
    clock.advance(1);
    EXPECT_EQ(frames(b).size(), 1u);
}

TEST_F(Limits, ExemptAddressesAreNotPaced)
{
    restartWithDefaults();
    const int bot = joinFrom(QStringLiteral("127.0.0.1"), "bot");
    const int other = joinFrom(QStringLiteral("10.0.0.2"), "bob");
    QByteArray flood;
    for (int n = 0; n < 5000; ++n)
        flood += draw(n);
    arrive(bot, flood);
    EXPECT_EQ(frames(other).size(), 5000u);
    EXPECT_EQ(fx.readingStops, 0);
}

TEST_F(Limits, RelayedDrawingAndActionsAreCut)
{
    const int a = join("ann");
    const int b = join("bob");
    send(a, "USERACTION", QByteArray(600, 'w'));
    EXPECT_EQ(frames(b), Frames{"USERACTION 100000|" + std::string(512, 'w')});
    send(a, "FH", "1\x03" "2\x03" "3\x03" "4" + QByteArray(1000, '5'));
    const std::string sent = "1|2|3|4" + std::string(1000, '5');
    EXPECT_EQ(frames(b), Frames{"FH 100000|" + sent.substr(0, 256)});
}

// ---- room password ----------------------------------------------------------------------

TEST_F(Limits, PasswordGuessersAreShutOutForAMinute)
{
    ServerSettings settings = Unlimited();
    settings.roomPassword = "secret";
    restart(settings);
    const QString guesser = QStringLiteral("10.9.9.9");
    auto attempt = [&](const QString& address, const QByteArray& password) {
        const int slot = connect(address);
        send(slot, kClientGreeting, VersionText());
        sendFields(slot, "USER", {"eve", "0", "25", "Male", "", "", ""});
        frames(slot);
        send(slot, "PASS", password);
        return slot;
    };
    for (int i = 0; i < 5; ++i) {
        const int slot = attempt(guesser, "guess" + QByteArray::number(i));
        EXPECT_FALSE(isOpen(slot));
        EXPECT_TRUE(frames(slot).empty());
        clock.advance(1000);
    }
    QStringList log = fx.logTexts(LogKind::Connections);
    EXPECT_EQ(log.filter(QStringLiteral("eve (10.9.9.9) gave a wrong room password")).size(), 5);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "10.9.9.9 gave 5 wrong room passwords within a minute; its logins are refused for a minute.")));
    // Even the right password is refused now, with a message; other addresses are not.
    const int locked = attempt(guesser, "secret");
    EXPECT_EQ(frames(locked), Frames{"SERVERMSG Too many wrong passwords came from your address, please try again "
                                     "in a minute."});
    EXPECT_FALSE(isOpen(locked));
    EXPECT_EQ(core->slotTable()[attempt(QStringLiteral("10.8.8.8"), "secret")].loginState, kLoggedIn);
    clock.advance(60000);
    EXPECT_EQ(core->slotTable()[attempt(guesser, "secret")].loginState, kLoggedIn);
    for (const LogEntry& entry : fx.logs) {
        EXPECT_FALSE(entry.text.contains(QStringLiteral("secret")));
        EXPECT_FALSE(entry.text.contains(QStringLiteral("guess")));
    }
}

} // namespace
