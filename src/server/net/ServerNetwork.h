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
// - Writes are coalesced per event: what one event of the core (a read, a
//   timer tick, an operator action) wrote to a socket goes to the kernel in
//   one send() when the event ends (flush), before the next event runs. Nagle
//   stays off, so nothing is held after that either.
// - Unsent output per socket is bounded: a write that would leave more than
//   kMaxUnsentOutput bytes waiting (held for the event's end, or queued in
//   Qt's buffer for a peer that reads slowly) counts as a failed send, and
//   the core closes that connection.
// - The core may stop reading a socket for a while (pacing): its data then
//   waits in the socket's capped buffer and the kernel's, so the peer is
//   slowed by TCP itself and nothing is lost.
// - A failed accept (no descriptor left) is the listener's socket error
//   (slot 0); the listener takes connections again a second later.

#include "shared/Constants.h"
#include "server/net/PendingOutput.h"
#include "server/core/ServerEffects.h"

#include <QAbstractSocket>
#include <QHash>
#include <QSet>
#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace dv {

class ServerCore;

class ServerNetwork final : public QObject, public NetworkEffects {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnsentOutput = 1024 * 1024;
    static constexpr qint64 kReadChunk = 16 * 1024;
    static constexpr int kListenBacklog = 1024;

    explicit ServerNetwork(quint16 port = kGamePort, const QHostAddress& address = QHostAddress::Any,
                           QObject* parent = nullptr);
    ~ServerNetwork() override;

    void setCore(ServerCore* core) { m_core = core; }
    // The port the listener opens next (the settings name it after construction).
    void setPort(quint16 port) { m_port = port; }
    // The port actually listened on (useful when 0 was asked for).
    quint16 serverPort() const;
    // Writes out what each socket still holds and closes them (program end).
    void shutdown();

    // Bytes written to the slot that the kernel has not taken yet.
    qint64 unsentBytes(int slot) const;
    // send() calls made for the core's output, and events flushed.
    struct OutputStats {
        qint64 sends = 0;
        qint64 flushes = 0;
    };
    const OutputStats& outputStats() const { return m_stats; }

    // NetworkEffects
    bool acceptConnection(int slot) override;
    void refuseConnection(QByteArrayView farewellFrame) override;
    void setReading(int slot, bool on) override;
    std::optional<SocketError> write(int slot, QByteArrayView bytes) override;
    std::vector<FailedWrite> flush() override;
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
    // Straight to the kernel while Qt holds nothing for the socket; the rest
    // waits in Qt's buffer, behind what already waits there.
    std::optional<SocketError> sendNow(QTcpSocket* socket, QByteArrayView bytes);

    ServerCore* m_core = nullptr;
    QTcpServer* m_server;
    quint16 m_port;
    QHostAddress m_address;
    QHash<int, QTcpSocket*> m_sockets; // slot -> socket
    QSet<int> m_notReading;            // slots the core paces: not read for now
    QByteArray m_readBuffer;           // one chunk, reused for every read
    PendingOutput m_pending;           // this event's output, by slot
    OutputStats m_stats;
    QTcpSocket* m_pendingRequest = nullptr; // the request the core is deciding on
};

} // namespace dv
