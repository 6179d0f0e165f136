// The web port on loopback: the files it serves, the heads it refuses, the
// WebSocket upgrade with its origin check and message bound, and the peer
// address behind a trusted proxy.

#include "ReadUntilClosed.h"

#include "server/web/WebPort.h"
#include "server/web/WebSettings.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>
#include <QNetworkRequest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace dv::web {
namespace {

// The bound, in milliseconds, for every wait in these tests.
constexpr int kWaitMs = 5000;

class WebPortTest : public ::testing::Test {
protected:
    // The address and port are forced to loopback and an ephemeral port, whatever the caller
    // passes. Calling start again replaces the WebPort, and the sockets already in accepted stay
    // there. Each accepted socket echoes binary messages, so a test can see that a message passed
    // the port.
    void start(WebPortSettings settings = {})
    {
        settings.address = QHostAddress::LocalHost;
        settings.port = 0;
        port = std::make_unique<WebPort>(settings);
        ASSERT_FALSE(port->listen().has_value());
        QObject::connect(port.get(), &WebPort::webSocketReady, [this](QWebSocket* socket) {
            // The fixture takes ownership of each accepted socket, so it lives until the test
            // ends.
            accepted.emplace_back(socket);
            // Echoes what it gets, as the room would answer.
            QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                             [socket](const QByteArray& message) { socket->sendBinaryMessage(message); });
        });
    }

    // Sends raw bytes and returns everything received until the server closes;
    // a server that does not close fails the test.
    QByteArray exchange(const QByteArray& request, int waitMs = kWaitMs)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port->serverPort());
        socket.write(request);
        // Reads until the server closes or waitMs runs out. The state check below tells those two
        // cases apart.
        QByteArray received = test::ReadUntilClosed(socket, waitMs);
        EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState) << "not closed";
        return received;
    }

    // Opens the WebSocket; true once it is open, false once it was refused.
    bool openSocket(QWebSocket& socket, QNetworkRequest request = {})
    {
        // When no URL is given, the WebSocket path on this port is used.
        if (request.url().isEmpty())
            request.setUrl(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port->serverPort())));
        QSignalSpy opened(&socket, &QWebSocket::connected);
        QSignalSpy ended(&socket, &QWebSocket::disconnected);
        socket.open(request);
        (void)QTest::qWaitFor([&] { return !opened.isEmpty() || !ended.isEmpty(); }, kWaitMs);
        return !opened.isEmpty();
    }

    // The origin of the page this port serves: the same host and port over http.
    QString ownOrigin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port->serverPort()); }

    std::unique_ptr<WebPort> port;
    std::vector<std::unique_ptr<QWebSocket>> accepted;
};

// Finds a header by name, ignoring case, but only in the head before the blank line. Splitting on
// the newline leaves the carriage return, which trimmed() removes, so "Content-Type: text/plain\r"
// gives "text/plain". Returns an empty array when the header is missing.
QByteArray Header(const QByteArray& response, const QByteArray& name)
{
    for (const QByteArray& line : response.left(response.indexOf("\r\n\r\n")).split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

TEST_F(WebPortTest, ServesTheClientsFilesWithTheirTypesAndPolicy)
{
    start();
    struct Case {
        QByteArray path;
        QByteArray status;
        QByteArray type;
        QByteArray bodyHolds;
    };
    // The last path tries to climb out of the served folder and must get a plain 404.
    const Case cases[] = {
        {"/", "200", "text/html; charset=utf-8", "<canvas id=\"pad\""},
        {"/app.js", "200", "text/javascript; charset=utf-8", "WebSocket"},
        {"/style.css", "200", "text/css; charset=utf-8", "#pad-frame"},
        {"/secret/../../etc/passwd", "404", "text/plain", "Not found."},
    };
    for (const Case& c : cases) {
        const QByteArray response = exchange("GET " + c.path + " HTTP/1.1\r\nHost: x\r\n\r\n");
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_TRUE(response.startsWith("HTTP/1.1 " + c.status)) << response.left(60).toStdString();
        EXPECT_EQ(Header(response, "Content-Type"), c.type);
        EXPECT_EQ(Header(response, "Content-Security-Policy"), WebPort::contentSecurityPolicy());
        EXPECT_EQ(Header(response, "X-Content-Type-Options"), "nosniff");
        EXPECT_TRUE(response.contains(c.bodyHolds));
        // The body starts 4 bytes after the blank line. Its size must match Content-Length, so a
        // 10-byte body needs "Content-Length: 10".
        const QByteArray body = response.mid(response.indexOf("\r\n\r\n") + 4);
        EXPECT_EQ(Header(response, "Content-Length").toLongLong(), body.size());
    }

    const QByteArray first = exchange("GET /app.js HTTP/1.1\r\n\r\n");
    const QByteArray tag = Header(first, "ETag");
    EXPECT_EQ(Header(first, "Cache-Control"), "no-cache");
    ASSERT_FALSE(tag.isEmpty());
    // Sending back the ETag the port gave means the file is unchanged. The 304 must end at the
    // head, with no body.
    const QByteArray again = exchange("GET /app.js HTTP/1.1\r\nIf-None-Match: " + tag + "\r\n\r\n");
    EXPECT_TRUE(again.startsWith("HTTP/1.1 304")) << again.toStdString();
    EXPECT_TRUE(again.endsWith("\r\n\r\n"));

    // HEAD gets the same status as GET, but the response ends at the head.
    const QByteArray head = exchange("HEAD / HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(head.endsWith("\r\n\r\n"));
}

TEST_F(WebPortTest, RefusesBadAndOversizedHeadsAndCutsSlowOnes)
{
    WebPortSettings settings;
    // A 300 ms head timeout lets the port close the never-ending head well inside exchange's wait,
    // which fails if the server does not close.
    settings.headTimeoutMs = 300;
    start(settings);
    struct Case {
        const char* what;
        QByteArray request;
        QByteArray status; // empty: closed without an answer
    };
    const Case cases[] = {
        {"no request line", "hello\r\n\r\n", "400"},
        {"a header without a colon", "GET / HTTP/1.1\r\nbroken\r\n\r\n", "400"},
        {"a method other than GET", "POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi", "405"},
        {"a head beyond the bound", "GET / HTTP/1.1\r\nX: " + QByteArray(WebPort::kMaxHeadBytes, 'a'), "431"},
        {"a head that never ends", "GET / HTTP/1.1\r\nHost: x\r\n", ""},
        {"a plain GET of the socket's path", "GET /ws HTTP/1.1\r\n\r\n", "400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray response = exchange(c.request);
        if (c.status.isEmpty())
            EXPECT_TRUE(response.isEmpty()) << response.toStdString();
        else
            EXPECT_TRUE(response.startsWith("HTTP/1.1 " + c.status)) << response.left(80).toStdString();
    }
}

TEST_F(WebPortTest, UpgradesOnlyFromAllowedOriginsAndBoundsMessages)
{
    start();
    // A refused upgrade never emits webSocketReady, so accepted stays empty.
    QWebSocket foreign(QStringLiteral("http://evil.example"));
    EXPECT_FALSE(openSocket(foreign));
    EXPECT_TRUE(accepted.empty());

    QWebSocket own(ownOrigin());
    ASSERT_TRUE(openSocket(own));
    ASSERT_EQ(accepted.size(), 1u);
    QSignalSpy echoed(&own, &QWebSocket::binaryMessageReceived);
    own.sendBinaryMessage("SAY\x02hi\x01");
    ASSERT_TRUE(echoed.wait(kWaitMs));
    EXPECT_EQ(echoed.first().first().toByteArray(), QByteArray("SAY\x02hi\x01"));

    // A message beyond the game port's frame bound ends the socket.
    QSignalSpy closed(&own, &QWebSocket::disconnected);
    // One byte past kMaxMessageBytes is enough to end the socket.
    own.sendBinaryMessage(QByteArray(WebPort::kMaxMessageBytes + 1, 'x'));
    EXPECT_TRUE(closed.wait(kWaitMs));

    // A listed origin replaces the page's own.
    WebPortSettings listed;
    listed.allowedOrigins = {QStringLiteral("https://play.example.org")};
    // This start replaces the port. The socket accepted earlier stays in accepted.
    start(listed);
    QWebSocket proxied(QStringLiteral("https://play.example.org"));
    EXPECT_TRUE(openSocket(proxied));
    QWebSocket ownNow(ownOrigin());
    // Once origins are listed, only those are allowed, so the page's own origin is refused.
    EXPECT_FALSE(openSocket(ownNow));
}

TEST_F(WebPortTest, TakesTheForwardedAddressOnlyFromATrustedProxy)
{
    for (const bool trusted : {false, true}) {
        WebPortSettings settings;
        if (trusted)
            settings.trustedProxies = {QHostAddress(QStringLiteral("127.0.0.1"))};
        start(settings);
        // Clearing accepted makes front() this pass's socket.
        accepted.clear();
        QWebSocket socket;
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port->serverPort())));
        // With the proxy trusted, the port takes the last address in the list, 192.0.2.9.
        // Otherwise it uses the socket's own peer, 127.0.0.1.
        request.setRawHeader("X-Forwarded-For", "198.51.100.4, 192.0.2.9");
        ASSERT_TRUE(openSocket(socket, request));
        ASSERT_EQ(accepted.size(), 1u);
        EXPECT_EQ(port->peerAddressOf(*accepted.front()), trusted ? "192.0.2.9" : "127.0.0.1");
    }
}

} // namespace
} // namespace dv::web

namespace dv::web {
namespace {

TEST(WebSettings, ReadsThePortTheOriginsAndTheProxies)
{
    struct Case {
        const char* what;
        QByteArray section;
        // An empty port here means LoadWebSettings returns nothing for that file.
        std::optional<quint16> port; // none: the file is refused
        QStringList origins;
        int proxies;
    };
    const Case cases[] = {
        {"no section", "", kWebPort, {}, 0},
        {"all three",
         "[Web]\nPort=8080\nAllowed Origins=https://a.example, https://b.example\nTrusted Proxies=127.0.0.1 ::1\n",
         8080, {"https://a.example", "https://b.example"}, 2},
        {"off", "[Web]\nPort=0\n", 0, {}, 0},
        {"a proxy that is no address", "[Web]\nTrusted Proxies=proxy.example, 10.0.0.1\n", kWebPort, {}, 1},
        {"no number", "[Web]\nPort=web\n", std::nullopt, {}, 0},
        {"too large", "[Web]\nPort=70000\n", std::nullopt, {}, 0},
        {"negative", "[Web]\nPort=-1\n", std::nullopt, {}, 0},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Server.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(path);
        // The same file is truncated and rewritten for each case.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.section);
        file.close();
        const std::optional<WebPortSettings> settings = LoadWebSettings(path);
        ASSERT_EQ(settings.has_value(), c.port.has_value());
        if (!settings) {
            // The refusal text names the file, so the user knows which one to correct.
            EXPECT_TRUE(BadWebPortText(path).contains(path));
            continue;
        }
        EXPECT_EQ(settings->port, *c.port);
        EXPECT_EQ(settings->allowedOrigins, c.origins);
        EXPECT_EQ(settings->trustedProxies.size(), c.proxies);
    }
    // The command line's port replaces the file's, a bad one included.
    const std::optional<WebPortSettings> given = LoadWebSettings(path, 0);
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->port, 0);
}

} // namespace
} // namespace dv::web
