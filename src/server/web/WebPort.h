#pragma once
// The server's web port: plain HTTP that serves the browser client (its files
// are built into the program as resources) and upgrades "/ws" to a
// WebSocket, whose messages carry bytes of the same frame stream as the game
// port. Upgraded sockets are handed on through webSocketReady; what the room
// does with them is the network shell's business. Connections are taken by an
// Acceptor, as on the game port: a failed accept is reported (acceptFailed)
// and paused, not retried at once unseen.
//
// What a hostile peer can make it hold is bounded: a request head must
// arrive whole within headTimeoutMs and kMaxHeadBytes, at most
// kMaxPendingHeads connections wait for theirs, and the WebSocket handshake
// and every message are bounded too (a message longer than the game port's
// frame bound closes the socket). A browser may open a WebSocket only from
// an allowed origin: by default the page's own (the Host the request names).

#include "server/web/HttpRequest.h"
#include "server/web/WebDefaults.h"
#include "server/net/Acceptor.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocketServer>

#include <optional>

class QTcpSocket;
class QWebSocket;

namespace dv::web {

struct WebPortSettings {
    quint16 port = kWebPort;
    QHostAddress address = QHostAddress::Any;
    // Origins a browser may connect from ("https://game.example.org"); empty:
    // only the page's own.
    QStringList allowedOrigins;
    // Reverse proxies whose X-Forwarded-For names the real peer.
    QList<QHostAddress> trustedProxies;
    // How long a request head (and a WebSocket handshake) may take to arrive.
    int headTimeoutMs = 10000;
};

class WebPort final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxHeadBytes = 8 * 1024;
    static constexpr int kMaxPendingHeads = 256;
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;

    explicit WebPort(WebPortSettings settings, QObject* parent = nullptr);
    ~WebPort() override;

    // The error text when the port cannot be opened.
    std::optional<QString> listen();
    void close();
    quint16 serverPort() const { return m_server.serverPort(); }

    // The address the peer of an upgraded socket is shown with: the proxy's
    // X-Forwarded-For when the socket came through a trusted proxy.
    QString peerAddressOf(const QWebSocket& socket) const;

    // The Content-Security-Policy every page is served with.
    static const char* contentSecurityPolicy();

signals:
    // An upgraded socket, ready for frames; the receiver owns it.
    void webSocketReady(QWebSocket* socket);
    // A connection could not be accepted (no descriptor left); the port
    // tries again a moment later.
    void acceptFailed(const QString& reason);

private:
    void onNewConnection(QTcpSocket* socket);
    void onHeadBytes(QTcpSocket* socket);
    void serve(QTcpSocket* socket, const HttpRequest& request);
    void upgrade(QTcpSocket* socket, const HttpRequest& request);
    void respond(QTcpSocket* socket, int status, QByteArrayView reason, QByteArrayView type, const QByteArray& body,
                 bool withBody = true, const QByteArray& extraHeaders = {});
    bool originAllowed(const HttpRequest& request) const;
    void forget(QTcpSocket* socket);
    void onWebSocket();

    WebPortSettings m_settings;
    QTcpServer m_server;
    Acceptor m_acceptor; // the parent of the sockets it takes
    QWebSocketServer m_webSockets;
    int m_pendingHeads = 0;
};

} // namespace dv::web
