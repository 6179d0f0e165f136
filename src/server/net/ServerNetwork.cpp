#include "server/net/ServerNetwork.h"

#include "server/core/ServerCore.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/socket.h>

namespace dv {

namespace {
// A refused connection that does not take its farewell within this time is cut.
constexpr int kRefuseTimeoutMs = 5000;
// After a failed accept the listener waits this long before it accepts again.
constexpr int kAcceptRetryMs = 1000;

SocketError ErrnoError(int number)
{
    return {number, QString::fromLocal8Bit(std::strerror(number))};
}

// IPv4 peers of a dual-stack listener are shown as plain IPv4 addresses.
QString AddressText(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}
} // namespace

ServerNetwork::ServerNetwork(quint16 port, const QHostAddress& address, QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_port(port), m_address(address),
      m_readBuffer(kReadChunk, Qt::Uninitialized)
{
    connect(m_server, &QTcpServer::newConnection, this, &ServerNetwork::onNewConnection);
    connect(m_server, &QTcpServer::acceptError, this, &ServerNetwork::onAcceptError);
}

ServerNetwork::~ServerNetwork()
{
    shutdown();
}

quint16 ServerNetwork::serverPort() const
{
    return m_server->serverPort();
}

void ServerNetwork::shutdown()
{
    m_server->close();
    (void)flush();
    for (QTcpSocket* socket : std::as_const(m_sockets)) {
        socket->disconnect(this);
        socket->flush();
        socket->disconnectFromHost();
    }
    m_sockets.clear();
}

void ServerNetwork::onNewConnection()
{
    while (m_server->hasPendingConnections()) {
        m_pendingRequest = m_server->nextPendingConnection();
        if (!m_pendingRequest)
            break;
        if (m_core)
            m_core->connectionRequested(AddressText(m_pendingRequest->peerAddress()));
        // The core takes or refuses every request it is told of; one it did not take is dropped.
        if (QTcpSocket* unwanted = std::exchange(m_pendingRequest, nullptr)) {
            unwanted->abort();
            unwanted->deleteLater();
        }
    }
}

bool ServerNetwork::acceptConnection(int slot)
{
    QTcpSocket* socket = std::exchange(m_pendingRequest, nullptr);
    if (!socket)
        return false;
    // Qt's own buffer stays small; arrivals are handed on as they come.
    socket->setReadBufferSize(kReadChunk * 4);
    // Frames go out the moment they are written, not held back by Nagle.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_sockets.insert(slot, socket);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, slot] { onReadyRead(slot, socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, slot] { onDisconnected(slot, socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket, slot] { onSocketError(slot, socket); });
    return true;
}

void ServerNetwork::refuseConnection(QByteArrayView farewellFrame)
{
    QTcpSocket* socket = std::exchange(m_pendingRequest, nullptr);
    if (!socket)
        return;
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kRefuseTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->write(farewellFrame.data(), farewellFrame.size());
    socket->disconnectFromHost();
}

void ServerNetwork::setReading(int slot, bool on)
{
    if (!on) {
        m_notReading.insert(slot);
        return;
    }
    m_notReading.remove(slot);
    // What arrived meanwhile is read once the core's event is over (a shell
    // never calls back into the core from inside one of its effects).
    if (QTcpSocket* socket = m_sockets.value(slot); socket && socket->bytesAvailable() > 0)
        QTimer::singleShot(0, socket, [this, slot, socket] { onReadyRead(slot, socket); });
}

std::optional<SocketError> ServerNetwork::write(int slot, QByteArrayView bytes)
{
    QTcpSocket* socket = m_sockets.value(slot);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return ErrnoError(ENOTCONN);
    // Held until the event ends. A peer that stops reading must not grow our
    // memory: what waits in Qt's buffer counts against the bound too.
    if (!m_pending.append(slot, bytes, socket->bytesToWrite(), kMaxUnsentOutput))
        return ErrnoError(ENOBUFS);
    return std::nullopt;
}

std::vector<FailedWrite> ServerNetwork::flush()
{
    ++m_stats.flushes;
    std::vector<FailedWrite> failed;
    for (const int slot : m_pending.takeWrittenSlots()) {
        const QByteArray bytes = m_pending.take(slot);
        QTcpSocket* socket = m_sockets.value(slot);
        if (bytes.isEmpty() || !socket)
            continue; // closed during the event, its output sent with the close
        if (auto error = sendNow(socket, bytes))
            failed.push_back({slot, std::move(*error)});
    }
    return failed;
}

std::optional<SocketError> ServerNetwork::sendNow(QTcpSocket* socket, QByteArrayView bytes)
{
    // QTcpSocket::write would hold the bytes until the event loop comes round,
    // arming and disarming its write notifier each time.
    if (socket->bytesToWrite() == 0) {
        ++m_stats.sends;
        const ssize_t sent = ::send(int(socket->socketDescriptor()), bytes.data(), std::size_t(bytes.size()),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return ErrnoError(errno);
        bytes = bytes.sliced(std::max<qsizetype>(sent, 0));
        if (bytes.isEmpty())
            return std::nullopt;
    }
    if (socket->write(bytes.data(), bytes.size()) != bytes.size())
        return SocketError{int(socket->error()), socket->errorString()};
    return std::nullopt;
}

qint64 ServerNetwork::unsentBytes(int slot) const
{
    const QTcpSocket* socket = m_sockets.value(slot);
    return m_pending.size(slot) + (socket ? socket->bytesToWrite() : 0);
}

void ServerNetwork::closeConnection(int slot)
{
    m_notReading.remove(slot);
    QTcpSocket* socket = m_sockets.take(slot);
    const QByteArray rest = m_pending.take(slot);
    if (!socket)
        return;
    // Cut the signals first: flush and abort may report synchronously.
    socket->disconnect(this);
    // What the closing event wrote to it still goes first (a farewell frame).
    if (!rest.isEmpty())
        (void)sendNow(socket, rest);
    socket->flush();
    socket->abort();
    socket->deleteLater();
}

std::optional<SocketError> ServerNetwork::startListening()
{
    // Qt's default backlog of 50 drops the handshakes of a burst of
    // connections, which then wait a second for the retry.
    m_server->setListenBacklogSize(kListenBacklog);
    if (m_server->listen(m_address, m_port))
        return std::nullopt;
    return SocketError{int(m_server->serverError()), m_server->errorString()};
}

void ServerNetwork::stopListening()
{
    m_server->close();
}

bool ServerNetwork::isListening() const
{
    return m_server->isListening();
}

QString ServerNetwork::localAddress() const
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QHostAddress(QHostAddress::LocalHost).toString();
}

QString ServerNetwork::localHostName() const
{
    return QHostInfo::localHostName();
}

void ServerNetwork::onAcceptError(QAbstractSocket::SocketError error)
{
    // Qt stops accepting after a failed accept (no descriptor left, say). The
    // error is the listener's to report; accepting resumes a moment later
    // rather than at once, since the request still waits and would fail again.
    if (m_core)
        m_core->socketError(0, {int(error), m_server->errorString()});
    QTimer::singleShot(kAcceptRetryMs, m_server, [server = m_server] {
        if (server->isListening())
            server->resumeAccepting();
    });
}

void ServerNetwork::onReadyRead(int slot, QTcpSocket* socket)
{
    // Chunk by chunk, as long as the core keeps this socket open and wants it read.
    while (m_core && m_sockets.value(slot) == socket && !m_notReading.contains(slot)) {
        const qint64 n = socket->read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            break;
        m_core->dataArrived(slot, QByteArrayView(m_readBuffer.constData(), n));
    }
}

void ServerNetwork::onDisconnected(int slot, QTcpSocket* socket)
{
    if (m_core && m_sockets.value(slot) == socket)
        m_core->peerClosed(slot);
}

void ServerNetwork::onSocketError(int slot, QTcpSocket* socket)
{
    // A peer's orderly close is not an error: "disconnected" follows and closes the slot.
    if (socket->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    if (m_core && m_sockets.value(slot) == socket)
        m_core->socketError(slot, {int(socket->error()), socket->errorString()});
}

} // namespace dv
