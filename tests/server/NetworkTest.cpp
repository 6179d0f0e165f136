// The real network shell over loopback sockets, the real timers behind it.

#include "LoopbackClient.h"
#include "RecordingEffects.h"

#include "Frame.h"
#include "QtTimer.h"
#include "ServerNetwork.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace dv;
using namespace dv::test;

namespace {

class Loopback : public ::testing::Test {
protected:
    Loopback()
    {
        network.setCore(&core);
        core.InitialiseMasterSocket();
    }
    quint16 port() const { return network.serverPort(); }
    bool logContains(const QString& part) const
    {
        for (const LogEntry& entry : console.logs) {
            if (entry.text.contains(part))
                return true;
        }
        return false;
    }
    // a and b can still chat both ways.
    void expectChat(LoopbackClient& a, LoopbackClient& b, const QByteArray& text)
    {
        a.send("SAY", text);
        EXPECT_TRUE(b.waitFor("SAY " + std::to_string(a.id()) + "|" + text.toStdString()));
        b.send("SAY", text + " too");
        EXPECT_TRUE(a.waitFor("SAY " + std::to_string(b.id()) + "|" + text.toStdString() + " too"));
    }

    RecordingEffects console; // only its console half is used
    QtTimerFactory timers;
    ScriptedRandom random;
    ServerNetwork network{0, QHostAddress(QHostAddress::LocalHost)};
    ServerCore core{network, console, timers, random};
};

TEST_F(Loopback, TwoClientsChatThroughSplitAndBatchedWrites)
{
    ASSERT_TRUE(network.isListening());
    LoopbackClient a(port());
    ASSERT_TRUE(a.login("ann"));
    LoopbackClient b(port());
    ASSERT_TRUE(b.login("bob"));
    ASSERT_TRUE(a.waitFor("JOIN " + std::to_string(b.id()) + "|bob|0"));
    expectChat(a, b, "hello");

    // One frame in three writes, each one seen by the server before the next.
    const int slot = core.slotOf(a.id());
    a.sendRaw("SA");
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.slotTable()[slot].receiveBuffer.pending() == 2; }));
    a.sendRaw("Y\x02spl");
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.slotTable()[slot].receiveBuffer.pending() == 7; }));
    a.sendRaw("it\x01");
    EXPECT_TRUE(b.waitFor("SAY " + std::to_string(a.id()) + "|split"));

    // Hundreds of frames in one write arrive whole and in order.
    QByteArray batch;
    for (int i = 0; i < 500; ++i)
        batch += BuildFrame("SAY", "line " + QByteArray::number(i));
    a.sendRaw(batch);
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(b.waitFor("SAY " + std::to_string(a.id()) + "|line " + std::to_string(i))) << i;

    // A peer that closes is announced.
    a.socket.disconnectFromHost();
    EXPECT_TRUE(b.waitFor("PART " + std::to_string(a.id()) + "|Server closed connection"));
}

TEST_F(Loopback, AClientThatStopsReadingIsClosedWhileTheOthersGoOn)
{
    LoopbackClient artist(port());
    ASSERT_TRUE(artist.login("art"));
    LoopbackClient watcher(port());
    ASSERT_TRUE(watcher.login("wat"));
    LoopbackClient stalled(port());
    stalled.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    ASSERT_TRUE(stalled.login("sta"));
    stalled.stopReading();

    // Flood drawing frames until the stalled client's output passes its bound.
    const std::string part = "PART " + std::to_string(stalled.id()) + "|Server closed connection";
    const QByteArray stroke = BuildFrame("FH", "10\x03"
                                               "20\x03"
                                               "30\x03"
                                               "40");
    QByteArray burst;
    for (int i = 0; i < 5000; ++i)
        burst += stroke;
    int bursts = 0;
    bool closed = false;
    while (!closed && bursts < 200) {
        artist.sendRaw(burst);
        ++bursts;
        closed = watcher.waitFor(part, 5);
        // The watcher keeps up with everything sent so far.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return watcher.received.size() >= std::size_t(bursts) * 5000; }, 10000));
    }
    EXPECT_TRUE(closed);
    expectChat(artist, watcher, "still here");
}

TEST_F(Loopback, TenMegabytesWithoutATerminatorCloseOnlyThatConnection)
{
    LoopbackClient a(port());
    ASSERT_TRUE(a.login("ann"));
    LoopbackClient b(port());
    ASSERT_TRUE(b.login("bob"));
    LoopbackClient flood(port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.connectionCount() == 3; }));
    flood.sendRaw(QByteArray(10 * 1024 * 1024, 'x'));
    EXPECT_TRUE(flood.waitClosed(20000));
    EXPECT_TRUE(logContains(QStringLiteral("sent more than 65536 bytes")));
    expectChat(a, b, "fine");
}

TEST_F(Loopback, RandomBytesBreakNothing)
{
    LoopbackClient a(port());
    ASSERT_TRUE(a.login("ann"));
    LoopbackClient b(port());
    ASSERT_TRUE(b.login("bob"));
    QRandomGenerator generator(1234);
    for (int round = 0; round < 20; ++round) {
        LoopbackClient noise(port());
        QByteArray bytes(8192, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(generator.bounded(256));
        // Some rounds log in first, so the bytes reach every dispatcher branch.
        if (round % 2 == 1) {
            ASSERT_TRUE(noise.login("noise"));
        }
        noise.sendRaw(bytes);
        ASSERT_TRUE(noise.socket.waitForBytesWritten(5000) || noise.socket.bytesToWrite() == 0);
        expectChat(a, b, "round " + QByteArray::number(round));
    }
}

TEST_F(Loopback, AFailedAcceptIsLoggedAndTheListenerTakesConnectionsAgain)
{
    // A client whose connection waits in the backlog while the process has
    // no descriptor left for the server's accept.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(client);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit exhausted = saved;
    exhausted.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    const bool logged =
        QTest::qWaitFor([&] { return logContains(QStringLiteral("Sockets_Error(Index=0) = ")); }, 5000);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(logged);
    EXPECT_EQ(console.logs.last().icon, LogIcon::Error);

    // Descriptors free again: the waiting connection and new ones get in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return core.connectionCount() == 1; }, 5000));
    LoopbackClient later(port());
    EXPECT_TRUE(later.login("ann"));
    ::close(client);
}

TEST_F(Loopback, DenyModeSendsTheMessageThenCloses)
{
    LoopbackClient player(port());
    ASSERT_TRUE(player.login("ann"));
    core.selectListenerState(ListenerState::Deny);
    ASSERT_TRUE(core.confirmDenyMessage("Back at eight"));
    LoopbackClient denied(port());
    EXPECT_TRUE(denied.waitFor("SERVERMSG Back at eight"));
    EXPECT_TRUE(denied.waitClosed());
    EXPECT_EQ(core.connectionCount(), 1);

    core.selectListenerState(ListenerState::Offline);
    EXPECT_FALSE(network.isListening());
    core.selectListenerState(ListenerState::Accept);
    LoopbackClient welcome(port());
    EXPECT_TRUE(welcome.login("bob"));
}

TEST_F(Loopback, QuitReachesEveryPlayerBeforeTheSocketsClose)
{
    LoopbackClient a(port());
    ASSERT_TRUE(a.login("ann"));
    LoopbackClient b(port());
    ASSERT_TRUE(b.login("bob"));
    core.quit();
    network.shutdown();
    for (LoopbackClient* client : {&a, &b}) {
        EXPECT_TRUE(client->waitFor("SERVERQUIT Server has been closed."));
        EXPECT_TRUE(client->waitClosed());
    }
}

// The real shell and sockets with the core's timers on a virtual clock: a
// whole short game in a fraction of a second.
class LoopbackGame : public ::testing::Test {
protected:
    LoopbackGame()
    {
        QFile list(m_lists.filePath(QStringLiteral("Animals.txt")));
        EXPECT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("Giraffe\r\n");
        list.close();
        network.setCore(&core);
        core.InitialiseMasterSocket();
        EXPECT_TRUE(core.ScanWordlist(m_lists.path()));
    }
    // Virtual time passes in half seconds; clients answer their pings in between.
    void advance(std::int64_t ms)
    {
        for (; ms > 0; ms -= 500) {
            clock.advance(std::min<std::int64_t>(ms, 500));
            ASSERT_TRUE(QTest::qWaitFor([&] {
                for (int slot = 1; slot <= core.slotTable().size(); ++slot) {
                    if (core.slotTable()[slot].pingPending)
                        return false;
                }
                return true;
            }));
        }
    }

    QTemporaryDir m_lists;
    RecordingEffects console;
    VirtualClock clock;
    ScriptedRandom random;
    ServerNetwork network{0, QHostAddress(QHostAddress::LocalHost)};
    ServerCore core{network, console, clock, random};
};

TEST_F(LoopbackGame, AShortGameFromStartToTheNextGame)
{
    LoopbackClient a(network.serverPort());
    ASSERT_TRUE(a.login("ann"));
    LoopbackClient b(network.serverPort());
    ASSERT_TRUE(b.login("bob"));
    const std::string ida = std::to_string(a.id());
    const std::string idb = std::to_string(b.id());

    a.send("GETWORDLISTS", "-");
    ASSERT_TRUE(a.waitFor("WORDLIST Animals"));
    ASSERT_TRUE(b.waitFor("GAMEISBEINGSETUP"));
    a.send("STARTGAME", "Room\x03"
                        "Fun\x03"
                        "8\x03"
                        "2\x03"
                        "\x04"
                        "Animals");
    ASSERT_TRUE(a.waitFor("NEWWORD Giraffe"));
    ASSERT_TRUE(b.waitFor("NEWARTIST " + ida));

    advance(30000); // long enough for a keep-alive round trip
    ASSERT_TRUE(b.waitFor("PING"));
    b.send("SAY", "giraffe");
    ASSERT_TRUE(a.waitFor("WORDFOUND 2|" + idb));
    ASSERT_TRUE(a.waitFor("POINTSCHG " + idb + "|140"));
    advance(500);
    ASSERT_TRUE(b.waitFor("ENDOFROUND Giraffe"));
    advance(6000);
    ASSERT_TRUE(a.waitFor("NEWROUND 2"));
    ASSERT_TRUE(b.waitFor("NEWWORD Giraffe"));
    advance(80000);
    ASSERT_TRUE(a.waitFor("HINT G"));
    ASSERT_TRUE(a.waitFor("ENDOFROUND Giraffe"));
    advance(3000);
    ASSERT_TRUE(a.waitFor("WINNER " + idb));
    ASSERT_TRUE(a.waitFor("RESETSCORES"));
    advance(8000);
    ASSERT_TRUE(b.waitFor("NEWROUND 1"));
}

} // namespace
