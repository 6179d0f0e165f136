#pragma once
// The client's one connection (the design's `Socket`): a QTcpSocket that
// turns its events into the session's Connect, DataArrival, Close and Error.

#include "client/core/ClientPorts.h"
#include "shared/Constants.h"

#include <QObject>
#include <QTcpSocket>

namespace dv::client {

class ClientSession;

class ServerConnection final : public QObject, public ClientTransport {
    Q_OBJECT
public:
    explicit ServerConnection(QObject* parent = nullptr);

    void setSession(ClientSession* session) { m_session = session; }
    // The port of an address that names none ("host" rather than "host:port");
    // tests point the client at a port of their own.
    void setPort(quint16 port) { m_port = port; }

    SocketState state() const override;
    void connectToHost(const QByteArray& host) override;
    void close() override;
    void write(const QByteArray& frame) override;
    QByteArray remoteHost() const override { return m_host; }

    QTcpSocket& socket() { return m_socket; }

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);

    QTcpSocket m_socket;
    ClientSession* m_session = nullptr;
    QByteArray m_host;
    quint16 m_port = kGamePort;
    // False once the connection was closed on our side: late events of the
    // old socket are not reported.
    bool m_live = false;
};

} // namespace dv::client
