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
// - Writes go through the WritePath: queued per connection while the loop
//   handles what is ready, handed to the kernel just before the loop waits
//   again, one sendmsg() per connection per round (the pieces of shared
//   frames gathered, not copied). Nagle stays off, so nothing is held after
//   that either. What the kernel cannot take waits in Qt's buffer, in order,
//   under the same bound; a send that fails reaches the core as writeFailed.
// - A connection the core closes gets what it was written first (a farewell
//   frame), then an orderly end: its output drains, the write side is shut
//   down, and what the peer still sends is read and dropped until it closes
//   or kLingerMs pass. A connection whose output failed is cut at once.
// - The core may stop reading a socket for a while (pacing): its data then
//   waits in the socket's capped buffer and the kernel's, so the peer is
//   slowed by TCP itself and nothing is lost. A peer that closes meanwhile is
//   reported closed only once the core has read what it sent before.
// - Connections are taken by the Acceptor, on the listener's descriptor; a
//   failed accept (no descriptor left) is the listener's socket error (slot
//   0), and it takes connections again a second later.
// - Connections of another transport (a browser's WebSocket) are offered to
//   the core like a TCP request while the listener is open; one it takes is
//   a slot like any other, written to through the same write path.

#include "shared/Constants.h"
#include "server/net/Acceptor.h"
#include "server/net/OtherConnection.h"
#include "server/net/WritePath.h"
#include "server/core/ServerEffects.h"

#include <QAbstractSocket>
#include <QSet>
#include <QHostAddress>
#include <QObject>

#include <memory>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;

namespace dv {

class ServerCore;
class TcpOutlet;

class ServerNetwork final : public QObject, public NetworkEffects {
    Q_OBJECT
public:
    static constexpr qint64 kReadChunk = 16 * 1024;
    static constexpr int kListenBacklog = 1024;
    // A closed or refused connection that does not take its last output and
    // close within this time is cut.
    static constexpr int kLingerMs = 5000;

    explicit ServerNetwork(quint16 port = kGamePort, const QHostAddress& address = QHostAddress::Any,
                           QObject* parent = nullptr);
    ~ServerNetwork() override;

    void setCore(ServerCore* core) { m_core = core; }
    // Asks the core to take a connection of another transport, as it is
    // asked for each TCP request; one it does not take, or that comes while
    // the listener is closed, is ended.
    void offerConnection(std::unique_ptr<OtherConnection> connection, const QString& peerAddress,
                         Transport transport);
    // The port the listener opens next (the settings name it after construction).
    void setPort(quint16 port) { m_port = port; }
    // The port actually listened on (useful when 0 was asked for).
    quint16 serverPort() const;
    // Writes out what each socket still holds and closes them (program end).
    void shutdown();

    // Bytes written to the slot that the kernel has not taken yet.
    qint64 unsentBytes(int slot) const;
    // Bytes written to any slot that wait for the loop's next pass.
    qint64 queuedBytes() const { return m_writes.queuedBytes(); }
    // Writes out what waits now (the loop does this before it sleeps).
    void flush() { m_writes.flush(); }
    // Sends made for the core's output, one per connection each time: each
    // sendmsg() call, and each connection of a send to many at once.
    qint64 sends() const { return m_sends + m_writes.sentTogether(); }

    // NetworkEffects
    bool acceptConnection(int slot) override;
    void refuseConnection(QByteArrayView farewellFrame) override;
    void setReading(int slot, bool on) override;
    std::optional<SocketError> write(int slot, QByteArrayView bytes) override;
    std::vector<FailedWrite> writeToEach(std::span<const int> receivers, QByteArrayView frame) override;
    void closeConnection(int slot) override;
    std::optional<SocketError> startListening() override;
    void stopListening() override;
    bool isListening() const override;
    QString localAddress() const override;
    QString localHostName() const override;

private:
    // Tells the core of a new connection, which it takes or refuses.
    void offer(QTcpSocket* socket);
    void onReadyRead(int slot, QTcpSocket* socket);
    void onDisconnected(int slot, QTcpSocket* socket);
    void onSocketError(int slot, QTcpSocket* socket);
    QTcpSocket* socketOf(int slot) const;
    OtherConnection* otherOf(int slot) const;

    ServerCore* m_core = nullptr;
    QTcpServer* m_server;
    Acceptor* m_acceptor;
    quint16 m_port;
    QHostAddress m_address;
    std::unordered_map<int, std::unique_ptr<TcpOutlet>> m_connections; // by slot
    QSet<int> m_notReading;            // slots the core paces: not read for now
    WritePath m_writes;
    qint64 m_sends = 0;
    QTcpSocket* m_pendingRequest = nullptr; // the request the core is deciding on
    std::unordered_map<int, std::unique_ptr<OtherConnection>> m_others; // by slot
    std::unique_ptr<OtherConnection> m_pendingOther; // the other request the core is deciding on
};

} // namespace dv
