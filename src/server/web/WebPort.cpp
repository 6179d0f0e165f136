/*
 * Runs the web port. Each accepted TCP connection is counted and timed until its request head has
 * fully arrived. The head is peeked and parsed. It is then answered with one of the built-in
 * client files or an error, or, for "/ws", checked for its origin and handed to the
 * QWebSocketServer. That server's finished sockets get message limits and go out through
 * webSocketReady. The "dvWaitingHead" property marks a socket that is counted in m_pendingHeads,
 * and forget clears it, so the count drops exactly once per socket. Every plain HTTP response
 * closes its connection once it is written.
 */
#include "server/web/WebPort.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

namespace dv::web {

namespace {
// One path the port serves, the resource its bytes are read from, and its Content-Type.
struct ClientFile {
    const char* path;
    const char* resource;
    const char* type;
};
// "/" and "/index.html" serve the same resource; any other path gets a 404.
constexpr ClientFile kClientFiles[] = {
    {"/", ":/web/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/web/index.html", "text/html; charset=utf-8"},
    {"/app.js", ":/web/app.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/web/style.css", "text/css; charset=utf-8"},
};

const ClientFile* FindClientFile(QByteArrayView path)
{
    for (const ClientFile& file : kClientFiles) {
        if (path == file.path)
            return &file;
    }
    return nullptr;
}

// IPv4 peers of a dual-stack listener are shown as plain IPv4 addresses.
QHostAddress Plain(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}
} // namespace

WebPort::WebPort(WebPortSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)),
      m_webSockets(QStringLiteral("Doodlevox"), QWebSocketServer::NonSecureMode)
{
    // The handshake inside the WebSocket server gets the same time limit as the request head.
    m_webSockets.setHandshakeTimeout(std::chrono::milliseconds(m_settings.headTimeoutMs));
    connect(&m_acceptor, &Acceptor::accepted, this, &WebPort::onNewConnection);
    connect(&m_acceptor, &Acceptor::failed, this,
            [this](const SocketError& error) { emit acceptFailed(error.description); });
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, &WebPort::onWebSocket);
}

WebPort::~WebPort() = default;

const char* WebPort::contentSecurityPolicy()
{
    return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
           "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

std::optional<QString> WebPort::listen()
{
    // The Acceptor is started only after listening succeeds, and it takes its connections from
    // m_server.
    if (!m_server.listen(m_settings.address, m_settings.port))
        return m_server.errorString();
    m_acceptor.start(m_server);
    return std::nullopt;
}

void WebPort::close()
{
    m_acceptor.stop();
    m_server.close();
}

void WebPort::onNewConnection(QTcpSocket* socket)
{
    // Once kMaxPendingHeads connections are waiting, a new one is dropped at once with no
    // response.
    if (m_pendingHeads >= kMaxPendingHeads) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_pendingHeads;
    socket->setProperty("dvWaitingHead", true);
    // Slow senders of a head are cut when its time is up.
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    // The socket is the context, so this handler cannot run after the socket is deleted.
    connect(deadline, &QTimer::timeout, socket, [this, socket] {
        forget(socket);
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(m_settings.headTimeoutMs);
    socket->setObjectName(QStringLiteral("head"));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onHeadBytes(socket); });
    // The check in forget makes a second call do nothing, for example when the deadline and a
    // disconnect both fire.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        forget(socket);
        socket->deleteLater();
    });
    // Bytes may already be buffered when the connection is handed over, so they are checked now
    // rather than waiting for readyRead.
    onHeadBytes(socket);
}

// The socket no longer waits for its head: its timer and our handlers go.
void WebPort::forget(QTcpSocket* socket)
{
    if (!socket->property("dvWaitingHead").toBool())
        return;
    socket->setProperty("dvWaitingHead", false);
    --m_pendingHeads;
    // The readyRead and disconnected handlers go, and deleting the deadline timer stops it from
    // aborting a socket that has moved on to a response or an upgrade.
    socket->disconnect(this);
    for (QTimer* timer : socket->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        timer->deleteLater();
}

void WebPort::onHeadBytes(QTcpSocket* socket)
{
    if (!socket->property("dvWaitingHead").toBool())
        return;
    // Peeked, not read: an upgrade hands the whole request on untouched.
    const QByteArray received = socket->peek(kMaxHeadBytes);
    const std::optional<qsizetype> length = HeadLength(received);
    if (!length) {
        // A full 8 KiB with no blank line yet gets a 431; fewer bytes mean waiting for more.
        if (received.size() >= kMaxHeadBytes) {
            forget(socket);
            respond(socket, 431, "Request Header Fields Too Large", "text/plain", "Request head too large.\n");
        }
        return;
    }
    // Once the head is complete, the socket stops counting as pending, whatever the outcome.
    forget(socket);
    // Only the head is parsed; any bytes after it are ignored here.
    const std::optional<HttpRequest> request = ParseRequestHead(QByteArrayView(received).first(*length));
    if (!request) {
        respond(socket, 400, "Bad Request", "text/plain", "Bad request.\n");
        return;
    }
    // The query was stripped from the path, so "/ws?x=1" also upgrades.
    if (request->path == "/ws")
        upgrade(socket, *request);
    else
        serve(socket, *request);
}

void WebPort::serve(QTcpSocket* socket, const HttpRequest& request)
{
    // Unread bytes are dropped because the response ends the connection anyway; the upgrade path
    // keeps them until it has decided, since the WebSocket server reads the request itself.
    socket->skip(socket->bytesAvailable());
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        respond(socket, 405, "Method Not Allowed", "text/plain", "Only GET and HEAD.\n", true, "Allow: GET, HEAD\r\n");
        return;
    }
    const ClientFile* file = FindClientFile(request.path);
    QFile resource(file ? QString::fromLatin1(file->resource) : QString());
    if (!file || !resource.open(QIODevice::ReadOnly)) {
        // A HEAD request gets the 404 head without its body.
        respond(socket, 404, "Not Found", "text/plain", "Not found.\n", !head);
        return;
    }
    const QByteArray body = resource.readAll();
    // The tag is the first 32 hex digits of the body's SHA-256, in quotes, and it is worked out on
    // every request.
    const QByteArray tag =
        '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(32) + '"';
    // The files change with the server; browsers check before they reuse them.
    const QByteArray caching = "Cache-Control: no-cache\r\nETag: " + tag + "\r\n";
    // The comparison is byte for byte, so a list of tags or a weak "W/" tag does not match, and
    // the full file is sent.
    if (request.header("if-none-match") == tag) {
        respond(socket, 304, "Not Modified", {}, {}, false, caching);
        return;
    }
    // For HEAD, withBody is false: the head states the file's length but the body is not sent.
    respond(socket, 200, "OK", file->type, body, !head, caching);
}

void WebPort::upgrade(QTcpSocket* socket, const HttpRequest& request)
{
    // Only "Upgrade: websocket" and GET are checked here; the rest of the handshake is left to the
    // WebSocket server.
    if (!request.wantsWebSocket() || request.method != "GET") {
        socket->skip(socket->bytesAvailable());
        respond(socket, 400, "Bad Request", "text/plain", "WebSocket upgrade expected.\n");
        return;
    }
    if (!originAllowed(request)) {
        socket->skip(socket->bytesAvailable());
        respond(socket, 403, "Forbidden", "text/plain", "Origin not allowed.\n");
        return;
    }
    // The socket goes over with its request still unread; from here the server's handshake timeout
    // applies instead of this port's deadline.
    m_webSockets.handleConnection(socket);
}

bool WebPort::originAllowed(const HttpRequest& request) const
{
    const QByteArray origin = request.header("origin");
    if (origin.isEmpty())
        return true; // not a browser: nothing of a user's to protect
    const QString normalised = NormalisedOrigin(origin);
    // A value that is not an http or https URL with a host, such as "null", is refused.
    if (normalised.isEmpty())
        return false;
    if (m_settings.allowedOrigins.isEmpty()) {
        // The page's own: the host and port the request was sent to.
        const QByteArray scheme = normalised.startsWith(u"https") ? "https://" : "http://";
        return normalised == NormalisedOrigin(scheme + request.header("host"));
    }
    for (const QString& allowed : m_settings.allowedOrigins) {
        // Each listed origin is normalised on every check; one that is no valid origin comes out
        // empty and never matches, since normalised is not empty here.
        if (normalised == NormalisedOrigin(allowed.toLatin1()))
            return true;
    }
    return false;
}

void WebPort::respond(QTcpSocket* socket, int status, QByteArrayView reason, QByteArrayView type,
                      const QByteArray& body, bool withBody, const QByteArray& extraHeaders)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason.toByteArray() + "\r\n";
    if (!type.isEmpty())
        head += "Content-Type: " + type.toByteArray() + "\r\n";
    // Every status except 304 states the body's length, even when the body is not sent.
    if (status != 304)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Content-Security-Policy: " + QByteArray(contentSecurityPolicy()) + "\r\n";
    head += "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
    head += extraHeaders;
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (withBody)
        socket->write(body);
    // Closed once written; a peer that never reads is cut by the deadline.
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The timer is cut if the socket is deleted first, because the socket is its context.
    QTimer::singleShot(m_settings.headTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void WebPort::onWebSocket()
{
    // One signal may stand for several connections, so the loop drains the queue.
    while (QWebSocket* socket = m_webSockets.nextPendingConnection()) {
        // A frame or message over 64 KiB closes the socket.
        socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        emit webSocketReady(socket);
    }
}

QString WebPort::peerAddressOf(const QWebSocket& socket) const
{
    const QHostAddress peer = Plain(socket.peerAddress());
    // X-Forwarded-For is read only when the direct peer is one of the listed proxies; otherwise
    // the header is ignored.
    if (!m_settings.trustedProxies.contains(peer))
        return peer.toString();
    // The proxy appends the address it took the connection from.
    const QByteArray forwarded = socket.request().rawHeader("X-Forwarded-For");
    const QByteArray last = forwarded.split(',').last().trimmed();
    const QHostAddress client(QString::fromLatin1(last));
    // An entry that does not parse as an address falls back to the proxy's own address.
    return client.isNull() ? peer.toString() : Plain(client).toString();
}

} // namespace dv::web
