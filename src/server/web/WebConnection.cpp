#include "server/web/WebConnection.h"

#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace dv::web {

WebConnection::WebConnection(QWebSocket* socket) : m_socket(socket)
{
    m_socket->setParent(this);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &WebConnection::onMessage);
    // A text message carries the same bytes, one a character.
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { onMessage(text.toLatin1()); });
    connect(m_socket, &QWebSocket::bytesWritten, this,
            [this](qint64 n) { m_waiting = std::max<qint64>(0, m_waiting - n); });
    connect(m_socket, &QWebSocket::disconnected, this, &WebConnection::onDisconnected);
}

WebConnection::~WebConnection() = default;

void WebConnection::onMessage(const QByteArray& message)
{
    if (m_reading && m_held.isEmpty()) {
        if (arrived)
            arrived(message);
        return;
    }
    m_heldBytes += message.size();
    m_held.append(message);
    if (m_heldBytes > kMaxHeldBytes) {
        // Far faster than any player: what it holds is dropped and the
        // connection ends as if the peer had closed.
        m_held.clear();
        m_heldBytes = 0;
        m_socket->abort();
        if (closed)
            std::exchange(closed, nullptr)();
    }
}

void WebConnection::onDisconnected()
{
    m_peerEnded = true;
    tellCloseOnceHandedOn();
}

void WebConnection::tellCloseOnceHandedOn()
{
    if (m_peerEnded && m_reading && m_held.isEmpty() && closed)
        std::exchange(closed, nullptr)();
}

void WebConnection::setReading(bool on)
{
    m_reading = on;
    // What waited (and a close that came after it) is handed on once the
    // room's event is over.
    if (on && (!m_held.isEmpty() || m_peerEnded))
        QTimer::singleShot(0, this, &WebConnection::deliverHeld);
}

void WebConnection::deliverHeld()
{
    const QPointer<WebConnection> alive(this);
    while (alive && m_reading && !m_held.isEmpty() && arrived) {
        const QByteArray message = m_held.takeFirst();
        m_heldBytes -= message.size();
        arrived(message);
    }
    if (alive)
        tellCloseOnceHandedOn();
}

void WebConnection::end(bool abortNow)
{
    // Its signals are cut, so neither callback runs again; they are kept
    // until the object goes, since one of them may be running now.
    m_held.clear();
    m_reading = false;
    m_socket->disconnect(this);
    // The socket outlives us until its closing handshake is over, so what
    // was sent last (a farewell frame) still goes out; it is cut when that
    // takes too long.
    QWebSocket* socket = m_socket;
    socket->setParent(nullptr);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kCloseTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    if (abortNow)
        socket->abort();
    else
        socket->close();
    deleteLater();
}

std::optional<SocketError> WebConnection::send(std::span<const QByteArrayView> pieces)
{
    // The peer reads nothing more; what it sent before is still being handed on.
    if (m_peerEnded)
        return std::nullopt;
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return SocketError{ENOTCONN, QStringLiteral("The WebSocket is not connected.")};
    QByteArray message;
    for (const QByteArrayView piece : pieces)
        message.append(piece);
    m_waiting += message.size();
    if (m_socket->sendBinaryMessage(message) != message.size())
        return SocketError{EPIPE, m_socket->errorString()};
    return std::nullopt;
}

} // namespace dv::web
