// The real network shell over loopback sockets, the real timers behind it.

#include "LoopbackClient.h"
#include "NoDescriptorsLeft.h"
#include "RecordingEffects.h"

#include "shared/Frame.h"
#include "shared/Messages.h"
#include "server/core/GameEngine.h"
#include "shared/shell/QtTimer.h"
#include "server/net/ServerNetwork.h"
#include "server/core/WordSource.h"
#include "shared/Version.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace dv;
using namespace dv::test;

namespace {

// A drawing stroke carrying a sequence number in its first field.
QByteArray Stroke(int sequence)
{
    return BuildFrame("FH", QByteArray::number(sequence) + "\x03"
                                                           "20\x03"
                                                           "30\x03"
                                                           "40");
}

std::string RelayedStroke(std::int32_t senderId, int sequence)
{
    return "FH " + std::to_string(senderId) + "|" + std::to_string(sequence) + "|20|30|40";
}

// The stroke as relayed: the sender's ID in front.
QByteArray RelayedStrokeFrame(std::int32_t senderId, int sequence)
{
    return BuildFrame("FH", QByteArray::number(senderId) + "\x03" + QByteArray::number(sequence) + "\x03"
                                                                                                   "20\x03"
                                                                                                   "30\x03"
                                                                                                   "40");
}

QByteArray Strokes(int from, int count)
{
    QByteArray bytes;
    for (int i = from; i < from + count; ++i)
        bytes += Stroke(i);
    return bytes;
}

// Clients on loopback sockets, logged in one after the other; each lives as
// long as the test. A failed login fails the test.
class Players {
public:
    explicit Players(const ServerNetwork& network) : m_network(network) {}
    LoopbackClient& logIn(const QByteArray& nickname)
    {
        LoopbackClient& client = m_clients.emplace_back(m_network.serverPort());
        EXPECT_TRUE(client.login(nickname)) << nickname.toStdString() << " did not get in";
        return client;
    }

private:
    const ServerNetwork& m_network;
    std::deque<LoopbackClient> m_clients;
};

// The admin sets up a two-round game with the Animals list, whose one word
// is "Giraffe"; true once the admin, as the first artist, has the word.
::testing::AssertionResult StartAnimalsGame(LoopbackClient& admin)
{
    admin.send("GETWORDLISTS", "-");
    if (!admin.waitFor("WORDLIST Animals"))
        return ::testing::AssertionFailure() << "no WORDLIST Animals";
    admin.send("STARTGAME", "Room\x03"
                            "Fun\x03"
                            "8\x03"
                            "2\x03"
                            "\x04"
                            "Animals");
    if (!admin.waitFor("NEWWORD Giraffe"))
        return ::testing::AssertionFailure() << "no NEWWORD Giraffe";
    return ::testing::AssertionSuccess();
}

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
    Players players{network};
};

TEST_F(Loopback, TwoClientsChatThroughSplitAndBatchedWrites)
{
    ASSERT_TRUE(network.isListening());
    LoopbackClient& a = players.logIn("ann");
    LoopbackClient& b = players.logIn("bob");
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

// The server's end of a client's loopback connection (both ends live in this
// process): the descriptor whose peer is the client's own address.
int ServerEndOf(int client)
{
    sockaddr_in own{};
    socklen_t ownLength = sizeof own;
    if (::getsockname(client, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0)
        return -1;
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (fd != client && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
            peer.sin_family == AF_INET && peer.sin_port == own.sin_port && peer.sin_addr.s_addr == own.sin_addr.s_addr)
            return fd;
    }
    return -1;
}

int ServerEndOf(const QTcpSocket& client)
{
    return ServerEndOf(int(client.socketDescriptor()));
}

TEST_F(Loopback, AClientThatStopsReadingIsClosedWhileTheOthersGoOn)
{
    LoopbackClient& artist = players.logIn("art");
    LoopbackClient& watcher = players.logIn("wat");
    LoopbackClient stalled(port());
    stalled.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    ASSERT_TRUE(stalled.login("sta"));
    // Left alone, the kernel's send buffer grows to megabytes and keep-alive
    // may cut the stalled client first on a slow run; kept small, the server's
    // own bound decides, after about a megabyte.
    const int serverEnd = ServerEndOf(stalled.socket);
    ASSERT_GE(serverEnd, 0);
    const int smallBuffer = 4096;
    ASSERT_EQ(::setsockopt(serverEnd, SOL_SOCKET, SO_SNDBUF, &smallBuffer, sizeof smallBuffer), 0);
    stalled.stopReading();

    // Drawing frames flood in until the stalled client is cut. A burst counts
    // once the watcher has all of it: by then the server has written it to the
    // stalled client as well.
    constexpr int kBurstFrames = 5000;
    QByteArray burst;
    for (int i = 0; i < kBurstFrames; ++i)
        burst += Stroke(10);
    const qint64 relayedPerBurst = kBurstFrames * RelayedStrokeFrame(artist.id(), 10).size();
    // What both kernels still take from a peer that stopped reading.
    constexpr qint64 kKernelBuffers = 256 * 1024;
    qint64 relayed = 0;
    while (core.connectionCount() == 3 && relayed <= WritePath::kMaxUnsentOutput + kKernelBuffers) {
        const std::size_t before = watcher.received.size();
        artist.sendRaw(burst);
        relayed += relayedPerBurst;
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.received.size() >= before + kBurstFrames; }, 10000));
    }
    EXPECT_TRUE(watcher.waitFor("PART " + std::to_string(stalled.id()) + "|Server closed connection"))
        << "after " << relayed << " bytes";
    EXPECT_GT(relayed, WritePath::kMaxUnsentOutput) << "cut before its output reached the bound";
    expectChat(artist, watcher, "still here");
}

TEST_F(Loopback, ConnectionsOfOneAddressDrawingAtFullPaceCannotPushASlowReaderOut)
{
    // Each client from an address of its own; none of them is exempt.
    std::deque<LoopbackClient> clients;
    auto join = [&](const char* from, const QByteArray& nickname) -> LoopbackClient& {
        LoopbackClient& client = clients.emplace_back(port(), QHostAddress(QString::fromLatin1(from)));
        EXPECT_TRUE(client.login(nickname)) << nickname.toStdString();
        return client;
    };
    LoopbackClient& reader = join("127.0.0.4", "slow");
    LoopbackClient& artist = join("127.0.0.3", "art");
    LoopbackClient* attackers[] = {&join("127.0.0.2", "at0"), &join("127.0.0.2", "at1"), &join("127.0.0.2", "at2")};
    reader.readSlowly(100 * 1024);

    // Every 20 ms each attacker sends 10 frames of 256 bytes (500 a second,
    // what one connection may draw), the artist 30 strokes a second.
    QByteArray tick;
    for (int i = 0; i < 10; ++i)
        tick += BuildFrame("FH", "1\x03" "2\x03" "3\x03" + QByteArray(250, '4'));
    QElapsedTimer elapsed;
    elapsed.start();
    int strokes = 0;
    while (elapsed.elapsed() < 8000) {
        for (LoopbackClient* attacker : attackers)
            attacker->sendRaw(tick);
        for (; strokes < elapsed.elapsed() * 30 / 1000; ++strokes)
            artist.sendRaw(Stroke(strokes));
        QTest::qWait(20);
    }
    ASSERT_TRUE(reader.waitFor(RelayedStroke(artist.id(), strokes - 1), 20000));
    EXPECT_NE(core.slotOf(reader.id()), 0) << "the slow reader was closed";
    std::vector<std::string> fromArtist;
    const std::string prefix = "FH " + std::to_string(artist.id()) + "|";
    std::copy_if(reader.received.begin(), reader.received.end(), std::back_inserter(fromArtist),
                 [&](const std::string& frame) { return frame.rfind(prefix, 0) == 0; });
    ASSERT_EQ(fromArtist.size(), std::size_t(strokes));
    for (int i = 0; i < strokes; ++i)
        ASSERT_EQ(fromArtist[std::size_t(i)], RelayedStroke(artist.id(), i));
}

TEST_F(Loopback, APacedPeerThatClosesAfterItsPartHasEverythingItSentHandled)
{
    ServerSettings settings;
    settings.chatPace = {200, 5}; // quick, so the test is
    core.setSettings(settings);
    LoopbackClient& watcher = players.logIn("wat");
    LoopbackClient leaver(port(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(leaver.login("lea"));
    QByteArray lines;
    for (int n = 0; n < 200; ++n)
        lines += BuildFrame("SAY", QByteArray::number(n));
    leaver.sendRaw(lines + BuildFrame("PART", "off to bed"));
    ASSERT_TRUE(leaver.socket.waitForBytesWritten(5000) || leaver.socket.bytesToWrite() == 0);
    ASSERT_EQ(::shutdown(int(leaver.socket.socketDescriptor()), SHUT_WR), 0);

    ASSERT_TRUE(watcher.waitFor("PART " + std::to_string(leaver.id()) + "|", 10000));
    EXPECT_EQ(watcher.received.back(), "PART " + std::to_string(leaver.id()) + "|off to bed");
    std::vector<std::string> said;
    const std::string prefix = "SAY " + std::to_string(leaver.id()) + "|";
    std::copy_if(watcher.received.begin(), watcher.received.end(), std::back_inserter(said),
                 [&](const std::string& frame) { return frame.rfind(prefix, 0) == 0; });
    ASSERT_EQ(said.size(), 200u);
    for (int n = 0; n < 200; ++n)
        ASSERT_EQ(said[std::size_t(n)], prefix + std::to_string(n));
}

TEST_F(Loopback, TenMegabytesWithoutATerminatorCloseOnlyThatConnection)
{
    LoopbackClient& a = players.logIn("ann");
    LoopbackClient& b = players.logIn("bob");
    LoopbackClient flood(port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.connectionCount() == 3; }));
    flood.sendRaw(QByteArray(10 * 1024 * 1024, 'x'));
    EXPECT_TRUE(flood.waitClosed(20000));
    EXPECT_TRUE(logContains(QStringLiteral("sent more than 65536 bytes")));
    expectChat(a, b, "fine");
}

TEST_F(Loopback, TenThousandFramesInOneWriteReachEveryReceiverWholeAndInOrder)
{
    LoopbackClient& artist = players.logIn("art");
    LoopbackClient& b = players.logIn("bob");
    LoopbackClient& c = players.logIn("cid");
    ASSERT_TRUE(artist.waitFor("JOIN " + std::to_string(c.id())));
    const std::size_t bBefore = b.received.size();
    const std::size_t cBefore = c.received.size();
    const qint64 sendsBefore = network.sends();

    constexpr int kFrames = 10000;
    artist.sendRaw(Strokes(0, kFrames));
    ASSERT_TRUE(b.waitFor(RelayedStroke(artist.id(), kFrames - 1), 20000));
    ASSERT_TRUE(c.waitFor(RelayedStroke(artist.id(), kFrames - 1), 20000));
    for (LoopbackClient* receiver : {&b, &c}) {
        const std::size_t from = receiver == &b ? bBefore : cBefore;
        ASSERT_EQ(receiver->received.size() - from, std::size_t(kFrames));
        for (int i = 0; i < kFrames; ++i)
            ASSERT_EQ(receiver->received[from + std::size_t(i)], RelayedStroke(artist.id(), i));
    }
    // A send per receiver per pass of the loop, where one send per frame
    // would have made 20 000.
    EXPECT_LT(network.sends() - sendsBefore, kFrames / 20);
}

TEST_F(Loopback, RandomBytesBreakNothing)
{
    LoopbackClient& a = players.logIn("ann");
    LoopbackClient& b = players.logIn("bob");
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
    // The listener has taken a connection before, as a running server's
    // always has. (That player's calls also come before descriptors run
    // out: the undefined-behaviour sanitizer checks a virtual call on a class
    // it has not met yet through a pipe, and with no descriptor free it would
    // take a sound object for a bad one.)
    int passingEnd = -1;
    {
        LoopbackClient passing(port());
        ASSERT_TRUE(passing.login("pat"));
        passingEnd = ServerEndOf(passing.socket);
    }
    ASSERT_GE(passingEnd, 0);
    // Gone, and its descriptor given back, so none is left for the accept below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::fcntl(passingEnd, F_GETFD) == -1; }));

    // A client whose connection waits in the backlog while the process has
    // no descriptor left for the server's accept.
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(client, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    bool logged = false;
    {
        const test::NoDescriptorsLeft exhausted;
        ASSERT_TRUE(exhausted.active());
        logged = QTest::qWaitFor([&] { return logContains(QStringLiteral("Sockets_Error(Index=0) = ")); }, 5000);
    }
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
    players.logIn("ann");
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
    LoopbackClient& a = players.logIn("ann");
    LoopbackClient& b = players.logIn("bob");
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
        network.setCore(&core);
        core.InitialiseMasterSocket();
        EXPECT_TRUE(core.ScanWordlist(m_lists));
    }
    // Virtual time passes in half seconds; clients answer their pings in between.
    void advance(std::int64_t ms)
    {
        for (; ms > 0; ms -= 500) {
            clock.advance(std::min<std::int64_t>(ms, 500));
            ASSERT_TRUE(QTest::qWaitFor([&] {
                for (int slot = 1; slot <= core.slotTable().size(); ++slot) {
                    if (core.slotTable()[slot].session.pingPending)
                        return false;
                }
                return true;
            }));
        }
    }

    const MemoryWordSource m_lists{{{"Animals", {"Giraffe"}}}};
    RecordingEffects console;
    VirtualClock clock;
    ScriptedRandom random;
    ServerNetwork network{0, QHostAddress(QHostAddress::LocalHost)};
    ServerCore core{network, console, clock, random};
    Players players{network};
};

TEST_F(LoopbackGame, AShortGameFromStartToTheNextGame)
{
    LoopbackClient& a = players.logIn("ann");
    LoopbackClient& b = players.logIn("bob");
    const std::string ida = std::to_string(a.id());
    const std::string idb = std::to_string(b.id());

    ASSERT_TRUE(StartAnimalsGame(a));
    ASSERT_TRUE(b.waitFor("GAMEISBEINGSETUP"));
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

// Bytes that have reached the kernel's receive queue of the socket.
int QueuedBytes(int socket)
{
    int queued = 0;
    ::ioctl(socket, FIONREAD, &queued);
    return queued;
}

int QueuedBytes(const QTcpSocket& socket)
{
    return QueuedBytes(int(socket.socketDescriptor()));
}

// Bytes the kernel holds to send on the socket (not sent or not yet acknowledged).
int OutgoingBytes(int socket)
{
    int queued = 0;
    ::ioctl(socket, SIOCOUTQ, &queued);
    return queued;
}

// Waits for the kernel, never for the event loop: true once done(), false
// after two seconds.
bool PollKernelUntil(const std::function<bool()>& done)
{
    for (int waited = 0; !done(); ++waited) {
        if (waited == 2000)
            return false;
        ::usleep(1000);
    }
    return true;
}

// A player on a bare socket, read by hand: its reading pauses and resumes
// without the event loop's knowledge.
class BareClient {
public:
    BareClient(quint16 port, int receiveBuffer)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~BareClient() { ::close(m_fd); }
    int descriptor() const { return m_fd; }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    // What the kernel takes now (the server runs in this thread, so this never
    // waits); the bytes taken.
    ssize_t send(QByteArrayView bytes)
    {
        return ::send(m_fd, bytes.data(), std::size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    // Takes what the kernel holds; the number of bytes taken.
    qsizetype read()
    {
        char chunk[65536];
        qsizetype total = 0;
        while (m_connected && !m_ended) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                m_buffer.append(chunk, n);
                total += n;
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                m_ended = true;
                m_endError = n == 0 ? 0 : errno;
            }
            break;
        }
        // Cut where the frames lie and dropped once: a read of megabytes would
        // otherwise move what is left after every frame, slow enough under the
        // sanitizers for the server's linger to cut the connection.
        qsizetype start = 0;
        qsizetype end;
        while ((end = m_buffer.indexOf(kFrameTerminator, start)) >= 0) {
            frames.push_back(Readable(QByteArrayView(m_buffer).sliced(start, end - start)));
            start = end + 1;
        }
        m_buffer.remove(0, start);
        return total;
    }
    // Reads, letting the server run, until a frame that starts with the prefix
    // has come (counting from the last one found).
    bool waitFor(const std::string& prefix)
    {
        return QTest::qWaitFor(
            [&] {
                read();
                for (; m_seen < frames.size(); ++m_seen) {
                    if (frames[m_seen].rfind(prefix, 0) == 0) {
                        ++m_seen;
                        return true;
                    }
                }
                return false;
            },
            20000);
    }

    // The server ended the connection: in order (endError() 0) or with an error.
    bool ended() const { return m_ended; }
    int endError() const { return m_endError; }
    // What came after the last whole frame.
    const QByteArray& rest() const { return m_buffer; }

    std::vector<std::string> frames; // readable, in order

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_ended = false;
    int m_endError = 0;
    QByteArray m_buffer;
    std::size_t m_seen = 0;
};

TEST_F(LoopbackGame, AGameTickDuringARelayInFlightKeepsEveryFrameInOrder)
{
    LoopbackClient& a = players.logIn("ann");
    // Smaller than the default, so the relay soon waits in the server for b
    // to read; not so small that the kernel's flow to b crawls.
    BareClient b(network.serverPort(), 64 * 1024);
    b.send(BuildFrame(kClientGreeting, VersionText()) +
           BuildFrame("USER", JoinFields({"bob", "0", "20", "Female", "Here", "-", "-"})) +
           BuildFrame("PASS", "<none>") + BuildFrame("ULISTREQ", "-"));
    ASSERT_TRUE(b.waitFor("ULISTEND"));
    ASSERT_TRUE(a.waitFor("JOIN "));
    const int slotB = core.slotTable().size();
    const std::string ida = std::to_string(a.id());

    ASSERT_TRUE(StartAnimalsGame(a));
    // b finds the word: the round ends on the game timer's next tick.
    b.send(BuildFrame("SAY", "giraffe"));
    ASSERT_TRUE(b.waitFor("POINTSCHG "));

    // Strokes, each batch followed by a chat line, until the relay to b
    // waits in the server (the kernel's buffers for it are full).
    constexpr int kBatch = 5000;
    std::vector<std::string> expected;
    int sent = 0;
    const auto sendBatch = [&](const QByteArray& line) {
        a.sendRaw(Strokes(sent, kBatch));
        for (int i = sent; i < sent + kBatch; ++i)
            expected.push_back(RelayedStroke(a.id(), i));
        sent += kBatch;
        a.send("SAY", line);
        expected.push_back("SAY " + ida + "|" + line.toStdString());
        return a.waitFor(expected.back(), 20000);
    };
    for (int batch = 0; batch < 80 && network.unsentBytes(slotB) == 0; ++batch)
        ASSERT_TRUE(sendBatch("batch " + QByteArray::number(batch)));
    ASSERT_GT(network.unsentBytes(slotB), 0);

    // b reads all the kernel holds while the event loop stands still: the
    // kernel has room again, but part of the relay still waits in the server.
    const int serverEndB = ServerEndOf(b.descriptor());
    ASSERT_GE(serverEndB, 0);
    ASSERT_TRUE(PollKernelUntil([&] {
        b.read();
        return OutgoingBytes(serverEndB) == 0 && QueuedBytes(b.descriptor()) == 0;
    }));
    ASSERT_GT(network.unsentBytes(slotB), 0);
    clock.advance(GameEngine::kEarlyEndDelayMs); // the tick's "ENDOFROUND" queues behind it
    expected.push_back("ENDOFROUND Giraffe");
    ASSERT_TRUE(a.waitFor(expected.back()));
    ASSERT_TRUE(sendBatch("after the tick"));

    ASSERT_TRUE(b.waitFor(expected.back()));
    const auto first = std::find(b.frames.begin(), b.frames.end(), RelayedStroke(a.id(), 0));
    ASSERT_NE(first, b.frames.end());
    EXPECT_EQ(std::vector<std::string>(first, b.frames.end()), expected);
}

bool KernelHolds(const QTcpSocket& socket, int bytes)
{
    PollKernelUntil([&] { return QueuedBytes(socket) >= bytes; });
    return QueuedBytes(socket) == bytes;
}

TEST_F(LoopbackGame, EventsWaitForTheLoopsNextPassAndReachEachReceiverInOneSendInOrder)
{
    LoopbackClient& a = players.logIn("ann");
    LoopbackClient& b = players.logIn("bob");
    ASSERT_TRUE(a.waitFor("JOIN " + std::to_string(b.id())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return network.queuedBytes() == 0 && QueuedBytes(b.socket) == 0; }));
    const int slotA = core.slotOf(a.id());
    const qint64 sendsBefore = network.sends();

    // From here the event loop does not run: events are started by hand (reads
    // of a's socket handed to the core, an operator action, timer ticks) and
    // their output waits in the server, in order.
    QByteArray expected;
    for (int i = 0; i < 50; ++i) {
        core.dataArrived(slotA, Stroke(i));
        expected += RelayedStrokeFrame(a.id(), i);
    }
    core.messageAll("Welcome");
    expected += BuildFrame("SERVERMSG", "Welcome");
    clock.advance(ServerCore::kPingIntervalMs); // both keep-alive timers
    expected += BuildFrame("PING", "-");
    core.dataArrived(slotA, Strokes(1000, 200));
    for (int i = 1000; i < 1200; ++i)
        expected += RelayedStrokeFrame(a.id(), i);
    // Nothing went out: no send was made, and nothing reached b.
    EXPECT_EQ(network.sends(), sendsBefore);
    EXPECT_EQ(QueuedBytes(b.socket), 0);

    // The pass the loop makes before it sleeps: one send to each of a and b.
    network.flush();
    EXPECT_EQ(network.sends() - sendsBefore, 2);
    EXPECT_EQ(network.queuedBytes(), 0);
    ASSERT_TRUE(KernelHolds(b.socket, int(expected.size())));
    QByteArray queued(expected.size(), Qt::Uninitialized);
    ASSERT_EQ(::recv(int(b.socket.socketDescriptor()), queued.data(), std::size_t(queued.size()), MSG_PEEK),
              expected.size());
    EXPECT_EQ(queued, expected);
}

// Runs the event loop the way the program does, sleeping whenever nothing is
// ready, until done() or ten seconds have passed.
bool RunLoopUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(2);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

TEST_F(Loopback, NothingWaitsInTheServerWhileItsLoopSleeps)
{
    LoopbackClient& artist = players.logIn("art");
    LoopbackClient& b = players.logIn("bob");
    LoopbackClient& c = players.logIn("cid");
    ASSERT_TRUE(artist.waitFor("JOIN " + std::to_string(c.id())));
    int sleeps = 0;
    qint64 heldAtASleep = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &network,
                     [&] {
                         ++sleeps;
                         heldAtASleep = std::max(heldAtASleep, network.queuedBytes());
                     });

    // Strokes and chat lines from the artist in writes of every size, while
    // the loop runs and sleeps between arrivals.
    std::vector<std::string> expected;
    int sequence = 0;
    for (int burst = 1; burst <= 400; burst *= 3) {
        artist.sendRaw(Strokes(sequence, burst));
        for (int i = sequence; i < sequence + burst; ++i)
            expected.push_back(RelayedStroke(artist.id(), i));
        sequence += burst;
        artist.send("SAY", "after " + QByteArray::number(burst));
        expected.push_back("SAY " + std::to_string(artist.id()) + "|after " + std::to_string(burst));
        ASSERT_TRUE(RunLoopUntil([&] { return c.received.size() >= expected.size() + 3; })) << burst;
    }
    ASSERT_TRUE(RunLoopUntil([&] { return b.received.size() >= expected.size() + 2; }));
    EXPECT_GT(sleeps, 0);
    EXPECT_EQ(heldAtASleep, 0);
    EXPECT_EQ(network.queuedBytes(), 0);
    // Each receiver has every frame, in the order it was written.
    for (LoopbackClient* receiver : {&b, &c}) {
        const auto first = std::find(receiver->received.begin(), receiver->received.end(), expected.front());
        EXPECT_EQ(std::vector<std::string>(first, receiver->received.end()), expected);
    }
}

TEST_F(Loopback, AFarewellWrittenAsAConnectionClosesArrivesWholeBeforeAnOrderlyEnd)
{
    // A second greeting is answered with a bare text and the connection is
    // closed in the same event.
    struct Case {
        const char* name;
        bool backlog;     // the server holds output for it that its kernel could not take
        bool unreadInput; // the greeting is followed by more than the server reads at once
    };
    const Case cases[] = {
        {"behind relayed frames still waiting in the server", true, false},
        {"with input the server never reads", false, true},
    };
    LoopbackClient& artist = players.logIn("art");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareClient peer(port(), 64 * 1024);
        peer.send(BuildFrame(kClientGreeting, VersionText()) +
                  BuildFrame("USER", JoinFields({"pal", "0", "20", "Female", "Here", "-", "-"})) +
                  BuildFrame("PASS", "<none>") + BuildFrame("ULISTREQ", "-"));
        ASSERT_TRUE(peer.waitFor("ULISTEND"));
        ASSERT_TRUE(artist.waitFor("JOIN "));
        // Left alone, the server's kernel buffer grows to megabytes before
        // anything waits in the server: on a slow run keep-alive would cut the
        // silent peer first, or the linger before it had read them all.
        const int serverEnd = ServerEndOf(peer.descriptor());
        ASSERT_GE(serverEnd, 0);
        const int smallBuffer = 4096;
        ASSERT_EQ(::setsockopt(serverEnd, SOL_SOCKET, SO_SNDBUF, &smallBuffer, sizeof smallBuffer), 0);
        const int slot = core.slotTable().size();
        const std::int32_t id = core.slotTable()[slot].session.connectionId;
        std::string lastRelayed;
        for (int batch = 0; c.backlog && batch < 100 && network.unsentBytes(slot) == 0; ++batch) {
            artist.sendRaw(Strokes(batch * 5000, 5000));
            artist.send("SAY", "batch " + QByteArray::number(batch));
            lastRelayed = "SAY " + std::to_string(artist.id()) + "|batch " + std::to_string(batch);
            ASSERT_TRUE(artist.waitFor(lastRelayed));
            network.flush();
        }
        ASSERT_EQ(network.unsentBytes(slot) > 0, c.backlog);

        peer.send(BuildFrame(kClientGreeting, VersionText()));
        if (c.unreadInput) {
            // As much as the kernel takes, before the server reads any of it.
            while (peer.send(QByteArray(4096, 'x')) > 0) {
            }
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return core.slotOf(id) == 0; }));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            peer.read();
            return peer.ended();
        }));
        EXPECT_EQ(peer.endError(), 0) << std::strerror(peer.endError());
        EXPECT_EQ(peer.rest(), msg::s2c::kRepeatedGreetingText);
        if (c.backlog) {
            ASSERT_FALSE(peer.frames.empty());
            EXPECT_EQ(peer.frames.back(), lastRelayed);
        }
    }
}

} // namespace
