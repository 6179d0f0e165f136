#include "server/net/ServerNetwork.h"

#include "server/core/ServerCore.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <sys/socket.h>
#include <sys/uio.h>

namespace dv {

namespace {
// Ends a connection in order: its output drains, then the write side is shut
// down, so the peer reads everything and then the end. Closing the descriptor
// at once would reset the connection when input we never read is still
// there, and a reset can discard what the peer has not read yet. What the
// peer still sends is dropped; one that does not close in time is cut.
void EndInOrder(QTcpSocket* socket, int lingerMs)
{
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    QTimer::singleShot(lingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    const auto shutDownWhenDrained = [socket] {
        if (socket->bytesToWrite() == 0)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, shutDownWhenDrained);
    shutDownWhenDrained();
    socket->skip(socket->bytesAvailable());
}

// IPv4 peers of a dual-stack listener are shown as plain IPv4 addresses.
QString AddressText(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}
} // namespace

// A slot's socket as the write path sees it: straight to the kernel while Qt
// holds nothing for it (QTcpSocket::write would hold the bytes until the loop
// comes round, arming and disarming its write notifier each time); what the
// kernel cannot take waits in Qt's buffer, behind what already waits there.
class TcpOutlet final : public Outlet {
public:
    TcpOutlet(QTcpSocket* socket, qint64& sends) : m_socket(socket), m_sends(sends) {}
    QTcpSocket* socket() const { return m_socket; }
    // The peer has closed. It reads nothing more: what is sent to it is
    // dropped while the core works off what it sent before.
    void peerEnded() { m_peerEnded = true; }
    bool peerHasEnded() const { return m_peerEnded; }

    std::optional<SocketError> send(std::span<const QByteArrayView> pieces) override
    {
        if (m_peerEnded)
            return std::nullopt;
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return ErrnoError(ENOTCONN);
        std::size_t next = 0;   // the first piece not wholly sent
        qsizetype sentOfNext = 0; // how much of it went
        while (next < pieces.size() && m_socket->bytesToWrite() == 0) {
            iovec vectors[WritePath::kMaxVectors];
            std::size_t count = 0;
            qsizetype offered = 0;
            for (std::size_t i = next; i < pieces.size() && count < WritePath::kMaxVectors; ++i, ++count) {
                const QByteArrayView piece = pieces[i].sliced(i == next ? sentOfNext : 0);
                vectors[count] = {const_cast<char*>(piece.data()), std::size_t(piece.size())};
                offered += piece.size();
            }
            msghdr message{};
            message.msg_iov = vectors;
            message.msg_iovlen = count;
            ++m_sends;
            const ssize_t sent = ::sendmsg(int(m_socket->socketDescriptor()), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return ErrnoError(errno);
            for (qsizetype left = std::max<qsizetype>(sent, 0); left > 0;) {
                const qsizetype take = std::min(left, pieces[next].size() - sentOfNext);
                left -= take;
                sentOfNext += take;
                if (sentOfNext == pieces[next].size()) {
                    ++next;
                    sentOfNext = 0;
                }
            }
            if (sent < offered)
                break; // the kernel is full
        }
        for (; next < pieces.size(); ++next, sentOfNext = 0) {
            const QByteArrayView rest = pieces[next].sliced(sentOfNext);
            if (m_socket->write(rest.data(), rest.size()) != rest.size())
                return SocketError{int(m_socket->error()), m_socket->errorString()};
        }
        return std::nullopt;
    }
    qint64 waiting() const override { return m_socket->bytesToWrite(); }
    int directDescriptor() const override
    {
        if (m_peerEnded || m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesToWrite() > 0)
            return -1;
        return int(m_socket->socketDescriptor());
    }

private:
    QTcpSocket* m_socket;
    qint64& m_sends;
    bool m_peerEnded = false;
};

ServerNetwork::ServerNetwork(quint16 port, const QHostAddress& address, QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_acceptor(new Acceptor(this)), m_port(port), m_address(address)
{
    connect(m_acceptor, &Acceptor::accepted, this, &ServerNetwork::offer);
    connect(m_acceptor, &Acceptor::failed, this, [this](const SocketError& error) {
        if (m_core)
            m_core->socketError(0, error);
    });
    m_writes.onFailed = [this](int slot, const SocketError& error) {
        if (m_core)
            m_core->writeFailed(slot, error);
    };
}

ServerNetwork::~ServerNetwork()
{
    shutdown();
}

QTcpSocket* ServerNetwork::socketOf(int slot) const
{
    const auto it = m_connections.find(slot);
    return it == m_connections.end() ? nullptr : it->second->socket();
}

OtherConnection* ServerNetwork::otherOf(int slot) const
{
    const auto it = m_others.find(slot);
    return it == m_others.end() ? nullptr : it->second.get();
}

quint16 ServerNetwork::serverPort() const
{
    return m_server->serverPort();
}

void ServerNetwork::shutdown()
{
    stopListening();
    // The program is ending: failures are no longer the core's business.
    m_writes.onFailed = nullptr;
    m_writes.flush();
    for (auto& [slot, connection] : m_connections) {
        QTcpSocket* socket = connection->socket();
        socket->disconnect(this);
        socket->flush();
        socket->disconnectFromHost();
        m_writes.attach(slot, nullptr);
    }
    m_connections.clear();
    for (auto& [slot, connection] : m_others) {
        m_writes.attach(slot, nullptr);
        connection.release()->end(false);
    }
    m_others.clear();
}

void ServerNetwork::offerConnection(std::unique_ptr<OtherConnection> connection, const QString& peerAddress,
                                    Transport transport)
{
    m_pendingOther = std::move(connection);
    if (m_core && m_server->isListening())
        m_core->connectionRequested(peerAddress, transport);
    if (m_pendingOther)
        m_pendingOther.release()->end(true);
}

void ServerNetwork::offer(QTcpSocket* socket)
{
    m_pendingRequest = socket;
    if (m_core)
        m_core->connectionRequested(AddressText(socket->peerAddress()));
    // The core takes or refuses every request it is told of; one it did not take is dropped.
    if (QTcpSocket* unwanted = std::exchange(m_pendingRequest, nullptr)) {
        unwanted->abort();
        unwanted->deleteLater();
    }
}

bool ServerNetwork::acceptConnection(int slot)
{
    if (m_pendingOther) {
        OtherConnection* connection = m_pendingOther.get();
        m_others[slot] = std::move(m_pendingOther);
        m_writes.attach(slot, connection);
        connection->arrived = [this, slot, connection](QByteArrayView bytes) {
            if (m_core && otherOf(slot) == connection)
                m_core->dataArrived(slot, bytes);
        };
        connection->closed = [this, slot, connection] {
            if (m_core && otherOf(slot) == connection)
                m_core->peerClosed(slot);
        };
        return true;
    }
    QTcpSocket* socket = std::exchange(m_pendingRequest, nullptr);
    if (!socket)
        return false;
    // Qt's own buffer stays small; arrivals are handed on as they come.
    socket->setReadBufferSize(kReadChunk * 4);
    // Frames go out the moment they are written, not held back by Nagle.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto& connection = m_connections[slot];
    connection = std::make_unique<TcpOutlet>(socket, m_sends);
    m_writes.attach(slot, connection.get());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, slot] { onReadyRead(slot, socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, slot] { onDisconnected(slot, socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket, slot] { onSocketError(slot, socket); });
    return true;
}

void ServerNetwork::refuseConnection(QByteArrayView farewellFrame)
{
    if (m_pendingOther) {
        const QByteArrayView pieces[] = {farewellFrame};
        const bool sent = !m_pendingOther->send(pieces);
        m_pendingOther.release()->end(!sent);
        return;
    }
    QTcpSocket* socket = std::exchange(m_pendingRequest, nullptr);
    if (!socket)
        return;
    socket->write(farewellFrame.data(), farewellFrame.size());
    EndInOrder(socket, kLingerMs);
}

void ServerNetwork::setReading(int slot, bool on)
{
    if (OtherConnection* other = otherOf(slot)) {
        other->setReading(on);
        return;
    }
    if (!on) {
        m_notReading.insert(slot);
        return;
    }
    m_notReading.remove(slot);
    // What arrived meanwhile (and a close that came after it) is read once
    // the core's event is over (a shell never calls back into the core from
    // inside one of its effects).
    const auto it = m_connections.find(slot);
    if (it == m_connections.end())
        return;
    QTcpSocket* socket = it->second->socket();
    if (socket->bytesAvailable() > 0 || it->second->peerHasEnded())
        QTimer::singleShot(0, socket, [this, slot, socket] { onReadyRead(slot, socket); });
}

std::optional<SocketError> ServerNetwork::write(int slot, QByteArrayView bytes)
{
    return m_writes.write(slot, bytes);
}

std::vector<FailedWrite> ServerNetwork::writeToEach(std::span<const int> receivers, QByteArrayView frame)
{
    return m_writes.writeToEach(receivers, frame);
}

qint64 ServerNetwork::unsentBytes(int slot) const
{
    const QTcpSocket* socket = socketOf(slot);
    const OtherConnection* other = otherOf(slot);
    return m_writes.queuedBytes(slot) + (socket ? socket->bytesToWrite() : 0) + (other ? other->waiting() : 0);
}

void ServerNetwork::closeConnection(int slot)
{
    m_notReading.remove(slot);
    if (const auto other = m_others.find(slot); other != m_others.end()) {
        std::unique_ptr<OtherConnection> connection = std::move(other->second);
        m_others.erase(other);
        // What the closing event wrote to it still goes first (a farewell frame).
        const bool intact = m_writes.flushSlot(slot);
        m_writes.attach(slot, nullptr);
        connection.release()->end(!intact);
        return;
    }
    const auto it = m_connections.find(slot);
    if (it == m_connections.end()) {
        m_writes.attach(slot, nullptr);
        return;
    }
    const std::unique_ptr<TcpOutlet> connection = std::move(it->second);
    m_connections.erase(it);
    QTcpSocket* socket = connection->socket();
    // Cut the signals first: the close may report synchronously.
    socket->disconnect(this);
    // What the closing event wrote to it still goes first (a farewell frame).
    const bool intact = m_writes.flushSlot(slot);
    m_writes.attach(slot, nullptr);
    if (intact) {
        EndInOrder(socket, kLingerMs);
        return;
    }
    socket->abort();
    socket->deleteLater();
}

std::optional<SocketError> ServerNetwork::startListening()
{
    // Qt's default backlog of 50 drops the handshakes of a burst of
    // connections, which then wait a second for the retry.
    m_server->setListenBacklogSize(kListenBacklog);
    if (!m_server->listen(m_address, m_port))
        return SocketError{int(m_server->serverError()), m_server->errorString()};
    m_acceptor->start(*m_server);
    return std::nullopt;
}

void ServerNetwork::stopListening()
{
    m_acceptor->stop();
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

void ServerNetwork::onReadyRead(int slot, QTcpSocket* socket)
{
    // Chunk by chunk, as long as the core keeps this socket open and wants it read.
    // Asking for exactly what Qt holds hands us Qt's buffer instead of a copy,
    // so a connection with nothing waiting keeps no read buffer (16 KiB each,
    // most of what an idle connection would cost).
    while (m_core && socket && socketOf(slot) == socket && !m_notReading.contains(slot)) {
        const QByteArray bytes = socket->read(std::min(socket->bytesAvailable(), kReadChunk));
        if (bytes.isEmpty())
            break;
        m_core->dataArrived(slot, bytes);
    }
    // The peer's close follows the last of what it sent.
    if (m_core && socket && socketOf(slot) == socket && !m_notReading.contains(slot) &&
        m_connections.at(slot)->peerHasEnded() && socket->bytesAvailable() == 0)
        m_core->peerClosed(slot);
}

void ServerNetwork::onDisconnected(int slot, QTcpSocket* socket)
{
    if (!m_core || !socket || socketOf(slot) != socket)
        return;
    // What the peer sent before it closed is still the core's: while the
    // core does not read this socket (pacing) the close waits behind it.
    if (m_notReading.contains(slot) || socket->bytesAvailable() > 0) {
        m_connections.at(slot)->peerEnded();
        if (!m_notReading.contains(slot))
            onReadyRead(slot, socket);
        return;
    }
    m_core->peerClosed(slot);
}

void ServerNetwork::onSocketError(int slot, QTcpSocket* socket)
{
    // A peer's orderly close is not an error: "disconnected" follows and closes the slot.
    if (socket->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    if (m_core && socketOf(slot) == socket)
        m_core->socketError(slot, {int(socket->error()), socket->errorString()});
}

} // namespace dv
