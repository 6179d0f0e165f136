// Browsers in the room on real loopback sockets: the whole server (the
// host, the core, the network shell and the web port) in this thread, a
// browser's WebSocket beside a desktop player's TCP connection.

#include "LoopbackClient.h"
#include "NoDescriptorsLeft.h"
#include "ReadUntilClosed.h"
#include "RecordingEffects.h"

#include "server/config/ServerHost.h"
#include "server/config/SettingsFile.h"
#include "server/core/ServerCore.h"
#include "server/web/WebPort.h"
#include "shared/Frame.h"
#include "shared/FrameReader.h"
#include "shared/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

namespace dv::web {
namespace {

using test::LoopbackClient;
using test::Readable;
using test::RecordingEffects;

constexpr int kWaitMs = 10000;

// A browser's end of the room: the web client's frames over a WebSocket,
// opened from the page's own origin.
class BrowserClient {
public:
    explicit BrowserClient(quint16 webPort)
    {
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray& message) {
            m_frames.feed(message);
            while (const auto cut = m_frames.next()) {
                received.push_back(Readable(cut->frame));
                if (received.back() == "PING -")
                    send("PONG", "-");
            }
        });
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(webPort);
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(webPort)));
        request.setRawHeader("Origin", origin.toLatin1());
        socket.open(request);
    }

    bool opened()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, kWaitMs);
    }
    void send(QByteArrayView command, QByteArrayView data) { socket.sendBinaryMessage(BuildFrame(command, data)); }
    bool login(const QByteArray& nickname)
    {
        send(kClientGreeting, VersionText());
        send("USER", JoinFields({nickname, "0", "20", "Female", "Here", "-", "-"}));
        send("PASS", "<none>");
        send("ULISTREQ", "-");
        return waitFor("ULISTEND");
    }
    // The connection ID the server gave at login.
    std::string id() const
    {
        for (const std::string& frame : received)
            if (frame.rfind("USEROK ", 0) == 0)
                return frame.substr(7);
        return {};
    }
    // True once a frame that starts with the prefix has arrived.
    bool waitFor(const std::string& prefix)
    {
        return QTest::qWaitFor(
            [&] {
                return std::any_of(received.begin(), received.end(),
                                   [&](const std::string& frame) { return frame.rfind(prefix, 0) == 0; });
            },
            kWaitMs);
    }
    bool closed()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, kWaitMs);
    }

    QWebSocket socket;
    std::vector<std::string> received;

private:
    FrameReader m_frames;
};

quint16 FreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// What the server answers a page request on the socket, until it closes.
QByteArray Answer(QTcpSocket& socket)
{
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return test::ReadUntilClosed(socket, kWaitMs);
}

class WebRoomTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        host.reset();
        SetServerIniPath({});
    }

    // The whole server on loopback, with these lines after the word lists' folder in Server.ini.
    void start(const QByteArray& moreSettings = {})
    {
        const QString ini = m_dir.filePath(QStringLiteral("Server.ini"));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QString wordlists = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Data/Wordlists"));
        file.write("[Hosting]\nWordlist Folder=" + wordlists.toLocal8Bit() + "\n" + moreSettings);
        file.close();
        SetServerIniPath(ini);
        webPort = FreePort();
        ServerHost::Options options;
        options.port = 0;
        options.address = QHostAddress::LocalHost;
        options.webPort = webPort;
        host = std::make_unique<ServerHost>(std::move(options), console);
        ASSERT_TRUE(host->start()) << console.fatal.join('\n').toStdString();
        ASSERT_NE(host->webPort(), nullptr);
        gamePort = host->network().serverPort();
    }

    bool logged(const QString& text) const { return console.logTexts(LogKind::Connections).contains(text); }

    RecordingEffects console;
    std::unique_ptr<ServerHost> host;
    quint16 gamePort = 0;
    quint16 webPort = 0;

private:
    QTemporaryDir m_dir;
};

TEST_F(WebRoomTest, ABrowserLogsInAndChatsWithADesktopPlayer)
{
    start();
    EXPECT_TRUE(logged(QStringLiteral("Players with a browser open http://%1:%2/")
                           .arg(host->network().localAddress())
                           .arg(webPort)));
    BrowserClient browser(webPort);
    ASSERT_TRUE(browser.opened());
    ASSERT_TRUE(browser.login("Webby"));
    LoopbackClient desktop(gamePort);
    ASSERT_TRUE(desktop.login("Desk"));
    ASSERT_TRUE(browser.waitFor("JOIN"));

    browser.send("SAY", "hello from the browser");
    EXPECT_TRUE(desktop.waitFor("SAY " + browser.id() + "|hello from the browser"));
    desktop.send("SAY", "hello from the desktop");
    EXPECT_TRUE(browser.waitFor("SAY " + std::to_string(desktop.id()) + "|hello from the desktop"));

    // The console names the browser's transport, and only the browser's.
    const qint64 version = VersionText().toLongLong(); // logged without its leading zero
    EXPECT_TRUE(logged(QStringLiteral("Doodlevox client (v%1) connected, from IP address: 127.0.0.1 (browser)").arg(version)));
    EXPECT_TRUE(logged(QStringLiteral("Doodlevox client (v%1) connected, from IP address: 127.0.0.1").arg(version)));
    QStringList statuses;
    for (const ConsoleRow& row : console.rows)
        statuses << row.status;
    EXPECT_TRUE(statuses.contains(QStringLiteral("The login sequence was successful. (browser)"))) << statuses.join(", ").toStdString();
    EXPECT_TRUE(statuses.contains(QStringLiteral("The login sequence was successful."))) << statuses.join(", ").toStdString();
}

TEST_F(WebRoomTest, APacedBrowserThatClosesAfterItsPartHasEverythingItSentHandled)
{
    start("[Limits]\nExempt Addresses=\nChat Rate=200\nChat Burst=5\n");
    LoopbackClient watcher(gamePort);
    ASSERT_TRUE(watcher.login("Watcher"));
    BrowserClient leaver(webPort);
    ASSERT_TRUE(leaver.opened());
    ASSERT_TRUE(leaver.login("Leaver"));
    // A message a line, so that most of them wait in the connection, not in the room.
    for (int n = 0; n < 100; ++n)
        leaver.send("SAY", QByteArray::number(n));
    leaver.send("PART", "off to bed");
    leaver.socket.close();

    const std::string part = "PART " + leaver.id() + "|";
    ASSERT_TRUE(watcher.waitFor(part, kWaitMs));
    EXPECT_EQ(watcher.received.back(), part + "off to bed");
    const std::string prefix = "SAY " + leaver.id() + "|";
    std::vector<std::string> said;
    std::copy_if(watcher.received.begin(), watcher.received.end(), std::back_inserter(said),
                 [&](const std::string& frame) { return frame.rfind(prefix, 0) == 0; });
    ASSERT_EQ(said.size(), 100u);
    for (int n = 0; n < 100; ++n)
        ASSERT_EQ(said[std::size_t(n)], prefix + std::to_string(n));
}

TEST_F(WebRoomTest, HostileOrRefusedBrowsersAreClosedAndTheRoomGoesOn)
{
    start("[Limits]\nExempt Addresses=\nMax Connections Per Address=2\n");
    LoopbackClient desktop(gamePort);
    ASSERT_TRUE(desktop.login("Desk"));

    // A message past the frame bound closes the socket, and its slot goes.
    BrowserClient oversized(webPort);
    ASSERT_TRUE(oversized.opened());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->core().connectionCount() == 2; }, kWaitMs));
    oversized.socket.sendBinaryMessage(QByteArray(WebPort::kMaxMessageBytes + 1, 'x'));
    EXPECT_TRUE(oversized.closed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->core().connectionCount() == 1; }, kWaitMs));

    // So does a frame stream without a terminator past the same bound, sent in pieces.
    BrowserClient unterminated(webPort);
    ASSERT_TRUE(unterminated.opened());
    for (qsizetype sent = 0; sent <= FrameReader::kMaxUnterminated; sent += 16 * 1024)
        unterminated.socket.sendBinaryMessage(QByteArray(16 * 1024, 'y'));
    EXPECT_TRUE(unterminated.closed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->core().connectionCount() == 1; }, kWaitMs));

    // The per-address limit counts browsers and desktop players alike: the
    // one past it is told why, then closed.
    BrowserClient second(webPort);
    ASSERT_TRUE(second.opened());
    BrowserClient third(webPort);
    EXPECT_TRUE(third.waitFor("SERVERMSG"));
    EXPECT_TRUE(third.closed());

    // The listener offline: a browser's WebSocket is ended at once.
    host->core().selectListenerState(ListenerState::Offline);
    BrowserClient late(webPort);
    EXPECT_TRUE(late.closed());
    EXPECT_EQ(host->core().connectionCount(), 2);

    // The browsers already in the room play on.
    ASSERT_TRUE(second.login("Second"));
    desktop.send("SAY", "still here");
    EXPECT_TRUE(second.waitFor("SAY " + std::to_string(desktop.id()) + "|still here"));
}

TEST_F(WebRoomTest, AFailedAcceptOnTheWebPortIsLoggedAndItTakesConnectionsAgain)
{
    start();
    // The port has served a page before, as a running server's has.
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, webPort);
    ASSERT_TRUE(Answer(first).startsWith("HTTP/1.1 200"));

    // A request that waits in the backlog while the process has no
    // descriptor left for the port's accept.
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, webPort);
    ASSERT_TRUE(waiting.waitForConnected(kWaitMs));
    const QString failure = QStringLiteral("The web port could not take a connection: ") +
                            QString::fromLocal8Bit(std::strerror(EMFILE));
    bool reported = false;
    {
        const test::NoDescriptorsLeft exhausted;
        ASSERT_TRUE(exhausted.active());
        reported = QTest::qWaitFor([&] { return logged(failure); }, kWaitMs);
    }
    EXPECT_TRUE(reported) << console.logTexts(LogKind::Connections).join('\n').toStdString();

    // Descriptors free again: the waiting request is answered.
    EXPECT_TRUE(Answer(waiting).startsWith("HTTP/1.1 200"));
}

} // namespace
} // namespace dv::web
