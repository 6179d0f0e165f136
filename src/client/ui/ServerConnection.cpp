#include "client/ui/ServerConnection.h"

#include "client/core/ClientSession.h"
#include "client/core/ServerBook.h"

namespace dv::client {

ServerConnection::ServerConnection(QObject* parent) : QObject(parent)
{
    m_socket.setObjectName(QStringLiteral("Socket"));
    connect(&m_socket, &QTcpSocket::connected, this, &ServerConnection::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &ServerConnection::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &ServerConnection::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &ServerConnection::onError);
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
    m_live = true;
    const ServerAddress address = SplitServerAddress(host, m_port);
    m_socket.connectToHost(address.host, address.port);
}

void ServerConnection::close()
{
    m_live = false;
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
    if (m_live && m_session)
        m_session->OnConnect();
}

void ServerConnection::onReadyRead()
{
    const QByteArray arrival = m_socket.readAll();
    if (m_live && m_session && !arrival.isEmpty())
        m_session->OnDataArrival(arrival);
}

void ServerConnection::onDisconnected()
{
    if (!m_live || !m_session)
        return;
    onReadyRead();  // whatever the server sent just before closing comes first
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
