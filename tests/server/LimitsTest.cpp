// What keeps one peer from crowding out the others: connection limits, the
// login deadline, pacing by token buckets (no frame is ever dropped), and
// room-password guessing. Virtual time through the recording effects.

#include "RecordingEffects.h"

#include "server/core/FloodControl.h"
#include "server/core/ServerTexts.h"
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

    // However small the rate, the wait is a time a timer can be set to.
    TokenBucket glacial(PaceLimit{1e-300, 1});
    EXPECT_TRUE(glacial.take(0));
    EXPECT_EQ(glacial.msUntilToken(0), TokenBucket::kMaxWaitMs);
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

TEST(PasswordGuard, KeepsAtMostItsCapOfAddressesAndTheNewestStillCount)
{
    PasswordGuard guard;
    const int addresses = PasswordGuard::kMaxAddresses + 500;
    for (int i = 0; i < addresses; ++i) {
        const QString address = QStringLiteral("10.%1.%2.1").arg(i / 256).arg(i % 256);
        for (int n = 0; n < 4; ++n)
            guard.recordFailure(address, i);
    }
    EXPECT_LE(guard.addressCount(), PasswordGuard::kMaxAddresses);
    // The newest address's four failures were kept: a fifth locks it out.
    const QString newest = QStringLiteral("10.%1.%2.1").arg((addresses - 1) / 256).arg((addresses - 1) % 256);
    EXPECT_TRUE(guard.recordFailure(newest, addresses));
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
                if (!core->slotTable()[slot].isFree() && core->slotTable()[slot].session.pingPending)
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

TEST_F(Limits, AnIPv6HostIsCountedByItsNetworkOfTheConfiguredPrefix)
{
    const struct {
        int prefixBits;
        const char* third;
        bool admitted;
    } cases[] = {
        {64, "2001:db8:1:2:abcd::9", false},
        {64, "2001:db8:1:3::1", true},
        {128, "2001:db8:1:2:abcd::9", true},
        {48, "2001:db8:1:3::1", false},
    };
    for (const auto& c : cases) {
        ServerSettings settings;
        settings.maxConnectionsPerAddress = 2;
        settings.ipv6PrefixBits = c.prefixBits;
        restartWithDefaults(settings);
        ASSERT_NE(connect(QStringLiteral("2001:db8:1:2::1")), 0);
        ASSERT_NE(connect(QStringLiteral("2001:db8:1:2::ffff")), 0);
        EXPECT_EQ(connect(QString::fromLatin1(c.third)) != 0, c.admitted) << c.prefixBits << " " << c.third;
    }
}

TEST_F(Limits, NewConnectionsFromAnAddressComeInABurstThenOneASecond)
{
    restartWithDefaults();
    const int watcher = joinFrom(QStringLiteral("10.0.0.9"), "wat");
    const QString churner = QStringLiteral("10.0.0.1");
    // The burst, each closed again at once (a connect-greet-close cycle).
    for (int i = 0; i < 10; ++i) {
        const int slot = connect(churner);
        ASSERT_NE(slot, 0) << i;
        core->peerClosed(slot);
    }
    fx.refused.clear();
    EXPECT_EQ(connect(churner), 0);
    EXPECT_EQ(fx.refused, QList<QByteArray>{msg::Build(msg::s2c::ServerMsg, {texts::kServerFull})});
    EXPECT_NE(connect(QStringLiteral("10.0.0.2")), 0); // other addresses are not held up
    clock.advance(1000);
    EXPECT_NE(connect(churner), 0);
    EXPECT_EQ(connect(churner), 0);
    // A thousand attempts in a second cost the players nothing.
    frames(watcher);
    for (int i = 0; i < 1000; ++i)
        connect(churner);
    EXPECT_TRUE(frames(watcher).empty());
    // Exempt addresses are not limited.
    for (int i = 0; i < 50; ++i)
        core->peerClosed(connect(QStringLiteral("127.0.0.1")));
    EXPECT_NE(connect(QStringLiteral("127.0.0.1")), 0);
}

TEST_F(Limits, AReconnectTakesOverItsAddresssBucketsInsteadOfFullOnes)
{
    restartWithDefaults();
    const int other = joinFrom(QStringLiteral("10.0.0.9"), "bob");
    clock.advance(4000);
    int talker = joinFrom(QStringLiteral("10.0.0.1"), "ann");
    QByteArray lines;
    for (int n = 0; n < 19; ++n)
        lines += BuildFrame("SAY", QByteArray::number(n));
    arrive(talker, lines);
    EXPECT_EQ(frames(other).size(), 19u); // with the user list request, the burst is spent
    core->peerClosed(talker);
    talker = joinFrom(QStringLiteral("10.0.0.1"), "ann"); // its user list request waits for a token
    arrive(talker, lines);
    EXPECT_TRUE(frames(other).empty());
    clock.advance(4000);
    EXPECT_EQ(frames(other).size(), 19u);
}

TEST_F(Limits, AConnectionThatDoesNotLogInWithinTheDeadlineIsClosed)
{
    restartWithDefaults();
    const int watcher = joinFrom(QStringLiteral("10.0.0.50"), "ann");
    const int idle = connect();
    const int slow = connect();
    run(59000);
    logIn(slow, "bob");
    EXPECT_EQ(core->slotTable()[slow].session.loginState, kLoggedIn);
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

TEST_F(Limits, AKeepAliveAnswerHeldBehindPacedInputDoesNotTimeTheSenderOut)
{
    restartWithDefaults();
    const int talker = joinFrom(QStringLiteral("10.0.0.1"), "ann");
    const int other = joinFrom(QStringLiteral("10.0.0.2"), "bob");
    clock.advance(4000); // the chat bucket full again after the login
    QByteArray lines;
    for (int n = 0; n < 200; ++n)
        lines += BuildFrame("SAY", QByteArray::number(n));
    arrive(talker, lines);
    // 20 at once, then 5 a second: 36 s, past the keep-alive's 25 s. Each
    // "PONG" arrives behind the lines still held.
    run(40000);
    EXPECT_TRUE(isOpen(talker));
    Frames got = frames(other);
    std::erase(got, "PING -");
    ASSERT_EQ(got.size(), 200u);
    for (int n = 0; n < 200; ++n)
        ASSERT_EQ(got[std::size_t(n)], "SAY 100000|" + std::to_string(n));
    // A peer that answers nothing is still timed out once its input is worked off.
    run(1000);
    clock.advance(26000);
    EXPECT_FALSE(isOpen(talker));
}

TEST_F(Limits, DrawingIsPacedPerAddressByFramesAndBytes)
{
    restartWithDefaults();
    const int reader = joinFrom(QStringLiteral("10.0.0.9"), "rea");
    // Three connections from one address share one drawing allowance.
    int flooders[3];
    for (int i = 0; i < 3; ++i)
        flooders[i] = joinFrom(QStringLiteral("10.0.0.1"), "fl" + QByteArray::number(i));
    // Short frames meet the frame rate first, long ones the byte rate.
    QByteArray small, large;
    for (int n = 0; n < 3000; ++n) {
        small += draw(n);
        large += BuildFrame("LI", QByteArray(60, '1') + "\x03" + QByteArray(60, '2') + "\x03" + QByteArray(60, '3') +
                                      "\x03" + QByteArray::number(n));
    }
    for (const int slot : flooders)
        arrive(slot, small);
    EXPECT_EQ(frames(reader).size(), 2000u); // one burst, not three
    clock.advance(1000);
    EXPECT_NEAR(double(frames(reader).size()), 500, 3);

    restartWithDefaults();
    const int reader2 = joinFrom(QStringLiteral("10.0.0.9"), "rea");
    for (int i = 0; i < 3; ++i)
        arrive(joinFrom(QStringLiteral("10.0.0.1"), "fl" + QByteArray::number(i)), large);
    qsizetype bytes = 0;
    for (const std::string& frame : frames(reader2))
        bytes += qsizetype(frame.size());
    EXPECT_LE(bytes, 80000);
    for (int second = 0; second < 5; ++second) {
        clock.advance(1000);
        bytes = 0;
        for (const std::string& frame : frames(reader2))
            bytes += qsizetype(frame.size());
        // Each frame is charged the longest relay it could make, so a bit
        // less than the rate goes out, never more.
        EXPECT_LE(bytes, 20000) << second;
        EXPECT_GE(bytes, 10000) << second;
    }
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

TEST_F(Limits, ExemptAddressesMatchAsAddressesAndNetworksNotAsText)
{
    ServerSettings settings;
    settings.maxConnectionsPerAddress = 1;
    settings.exemptAddresses = {"127.0.0.0/8", "::ffff:10.0.0.7", "2001:db8::/32", "localhost"};
    restartWithDefaults(settings);
    const struct {
        const char* address;
        bool exempt;
    } cases[] = {
        {"127.0.0.1", true},        {"127.4.5.6", true},      {"::ffff:127.0.0.1", true},
        {"10.0.0.7", true},         {"2001:db8:1::5", true},  {"10.0.0.8", false},
        {"2001:db9::1", false},     {"::1", false},
    };
    for (const auto& c : cases) {
        const QString address = QString::fromLatin1(c.address);
        ASSERT_NE(connect(address), 0) << c.address;
        EXPECT_EQ(connect(address) != 0, c.exempt) << c.address;
    }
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
    // Drawing goes out as the numbers read, rewritten: its length is the
    // code's, not the sender's.
    const struct {
        const char* command;
        QByteArray data;
        std::vector<std::string> relayed;
    } cases[] = {
        {"FH", "1\x03" "2\x03" "3\x03" "4" + QByteArray(1000, '5'), {"FH 100000|1|2|3|2147483647"}},
        {"LI", "007\x03" "+8\x03" " 9x\x03" "-10\x03" "extra" + QByteArray(500, 'z'), {"LI 100000|7|8|9|-10"}},
        {"DW", "4\x03" "8.75", {"DW 100000|4|8"}},
        {"CU", QByteArray(300, 'u'), {"CU 100000|-"}},
        {"FH", "1\x03" "2\x03" "3", {}}, // too few fields: every receiver would ignore it
    };
    for (const auto& c : cases) {
        send(a, c.command, c.data);
        EXPECT_EQ(frames(b), c.relayed) << c.command;
    }
}

// ---- room password ----------------------------------------------------------------------

TEST_F(Limits, PasswordGuessingFromOneIPv6NetworkIsCountedTogether)
{
    ServerSettings settings = Unlimited();
    settings.roomPassword = "secret";
    restart(settings);
    for (int i = 0; i < 5; ++i) {
        const int slot = connect(QStringLiteral("2001:db8:5:6::%1").arg(i + 1));
        send(slot, kClientGreeting, VersionText());
        sendFields(slot, "USER", {"eve", "0", "25", "Male", "", "", ""});
        send(slot, "PASS", "guess");
    }
    EXPECT_TRUE(fx.logTexts(LogKind::Connections)
                    .contains(QStringLiteral("2001:db8:5:6::/64 gave 5 wrong room passwords within a minute; its "
                                             "logins are refused for a minute.")));
}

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
    EXPECT_EQ(core->slotTable()[attempt(QStringLiteral("10.8.8.8"), "secret")].session.loginState, kLoggedIn);
    clock.advance(60000);
    EXPECT_EQ(core->slotTable()[attempt(guesser, "secret")].session.loginState, kLoggedIn);
    for (const LogEntry& entry : fx.logs) {
        EXPECT_FALSE(entry.text.contains(QStringLiteral("secret")));
        EXPECT_FALSE(entry.text.contains(QStringLiteral("guess")));
    }
}

} // namespace
