#include "client/ui/ServerConnection.h"

#include "client/core/ClientSession.h"
#include "client/core/ServerBook.h"

#include <QElapsedTimer>

namespace dv::client {

ServerConnection::ServerConnection(QObject* parent) : QObject(parent)
{
    m_socket.setObjectName(QStringLiteral("Socket"));
    connect(&m_socket, &QTcpSocket::connected, this, &ServerConnection::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &ServerConnection::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &ServerConnection::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &ServerConnection::onError);
    m_socket.setReadBufferSize(kSocketBuffer);
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);  // after the events waiting now
    connect(&m_nextSlice, &QTimer::timeout, this, &ServerConnection::handleSlice);
}

SocketState ServerConnection::state() const
{
    switch (m_socket.state()) {
    case QAbstractSocket::UnconnectedState:
        return SocketState::Closed;
    case QAbstractSocket::HostLookupState:
        return SocketState::ResolvingHost;
    case QAbstractSocket::ConnectingState:
        return SocketState::Connecting;
    case QAbstractSocket::ConnectedState:
        return SocketState::Connected;
    case QAbstractSocket::BoundState:
        return SocketState::Open;
    case QAbstractSocket::ListeningState:
        return SocketState::Listening;
    case QAbstractSocket::ClosingState:
        return SocketState::Closing;
    }
    return SocketState::Error;
}

void ServerConnection::connectToHost(const QByteArray& host)
{
    m_host = host;
    stopSlicing();
    m_live = true;
    const ServerAddress address = SplitServerAddress(host, m_port);
    m_socket.connectToHost(address.host, address.port);
}

void ServerConnection::close()
{
    m_live = false;
    stopSlicing();
    m_socket.abort();
}

void ServerConnection::write(const QByteArray& frame)
{
    m_socket.write(frame);
    // Hand it to the system now: a goodbye sent just before the program
    // ends would otherwise die in our buffer.
    m_socket.flush();
}

void ServerConnection::onConnected()
{
    // Frames go out the moment they are written: with Nagle on, a frame the
    // server does not answer holds the next one back until the server's
    // delayed ACK (40 ms on Linux).
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_live && m_session)
        m_session->OnConnect();
}

void ServerConnection::onReadyRead()
{
    if (!m_slicing)
        handleSlice();
}

bool ServerConnection::work(const std::function<bool()>& more)
{
    while (m_live && m_session) {
        if (m_session->HandleFrames(more))
            return true;
        const QByteArray arrival = m_socket.read(kReadChunk);
        if (arrival.isEmpty() || !m_session->TakeArrival(arrival))
            return false;
        if (!more())
            return true;
    }
    return false;
}

void ServerConnection::handleSlice()
{
    m_slicing = true;
    QElapsedTimer clock;
    clock.start();
    const qint64 budget = m_sliceTime.count();
    if (work([&clock, budget] { return clock.nsecsElapsed() < budget; }))
        m_nextSlice.start();
    else
        m_slicing = false;
}

void ServerConnection::stopSlicing()
{
    m_nextSlice.stop();
    m_slicing = false;
}

void ServerConnection::onDisconnected()
{
    if (!m_live || !m_session)
        return;
    // Whatever the server sent just before closing comes first, all of it.
    stopSlicing();
    work([] { return true; });
    if (m_live)
        m_session->OnClose();
}

void ServerConnection::onError(QAbstractSocket::SocketError error)
{
    // A close by the server is the Close event, reported by onDisconnected.
    if (!m_live || !m_session || error == QAbstractSocket::RemoteHostClosedError)
        return;
    int number = int(error);
    if (error == QAbstractSocket::ConnectionRefusedError)
        number = 10061;
    else if (error == QAbstractSocket::HostNotFoundError)
        number = 11001;
    m_session->OnError(number, m_socket.errorString());
}

} // namespace dv::client
