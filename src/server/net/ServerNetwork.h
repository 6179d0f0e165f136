#pragma once
// The network shell of the server: a QTcpServer and one QTcpSocket per slot,
// turning socket signals into ServerCore events (one at a time, in arrival
// order) and carrying out the core's NetworkEffects.
//
// - Sockets are created at accept and closed with abort() and freed with
//   deleteLater(), never inside their own signals; their signals are cut
//   before the abort, so a close never reaches the core as a second event.
// - Reading is bounded: the socket's own buffer is capped and arrivals go to
//   the core in chunks, whose receive buffer closes a connection that sends
//   64 KiB without a terminator.
// - Unsent output per socket is bounded: a write that would leave more than
//   kMaxUnsentOutput bytes waiting counts as a failed send, and the core
//   closes that connection.
// - A failed accept (no descriptor left) is the listener's socket error
//   (slot 0); the listener takes connections again a second later.

#include "ServerEffects.h"

#include <QAbstractSocket>
#include <QHash>
#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace dv {

class ServerCore;

// The game's port; tests listen on an ephemeral one (0).
inline constexpr quint16 kServerPort = 2020;

class ServerNetwork final : public QObject, public NetworkEffects {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnsentOutput = 1024 * 1024;
    static constexpr qint64 kReadChunk = 16 * 1024;
    static constexpr int kListenBacklog = 1024;

    explicit ServerNetwork(quint16 port = kServerPort, QHostAddress address = QHostAddress::Any,
                           QObject* parent = nullptr);
    ~ServerNetwork() override;

    void setCore(ServerCore* core) { m_core = core; }
    // The port actually listened on (useful when 0 was asked for).
    quint16 serverPort() const;
    // Writes out what each socket still holds and closes them (program end).
    void shutdown();

    // NetworkEffects
    QString acceptConnection(int slot) override;
    QString refuseConnection(QByteArrayView farewellFrame) override;
    std::optional<SocketError> write(int slot, QByteArrayView bytes) override;
    void closeConnection(int slot) override;
    std::optional<SocketError> startListening() override;
    void stopListening() override;
    bool isListening() const override;
    QString localAddress() const override;
    QString localHostName() const override;

private:
    void onNewConnection();
    void onAcceptError(QAbstractSocket::SocketError error);
    void onReadyRead(int slot, QTcpSocket* socket);
    void onDisconnected(int slot, QTcpSocket* socket);
    void onSocketError(int slot, QTcpSocket* socket);

    ServerCore* m_core = nullptr;
    QTcpServer* m_server;
    quint16 m_port;
    QHostAddress m_address;
    QHash<int, QTcpSocket*> m_sockets; // slot -> socket
    QByteArray m_readBuffer;           // one chunk, reused for every read
    bool m_requestTaken = false;
};

} // namespace dv
