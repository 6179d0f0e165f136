#pragma once
// A player's WebSocket as one connection of the room: its messages are bytes
// of the frame stream, read in the order they came; the room's output goes
// out as one binary message per send.
//
// Pacing: while the room does not read it, whole messages wait here (a
// WebSocket cannot be left unread the way a TCP socket can); past
// kMaxHeldBytes the peer is sending far faster than any player, and the
// connection ends as if it had closed. A peer's close is told only after
// what it sent before has been handed on.

#include "server/net/OtherConnection.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QWebSocket;

namespace dv::web {

class WebConnection final : public QObject, public OtherConnection {
    Q_OBJECT
public:
    static constexpr qint64 kMaxHeldBytes = 256 * 1024;
    // A closing socket whose peer does not finish the close in this time is cut.
    static constexpr int kCloseTimeoutMs = 5000;

    // Takes the socket.
    explicit WebConnection(QWebSocket* socket);
    ~WebConnection() override;

    // OtherConnection
    void setReading(bool on) override;
    void end(bool abortNow) override;
    std::optional<SocketError> send(std::span<const QByteArrayView> pieces) override;
    qint64 waiting() const override { return m_waiting; }

private:
    void onMessage(const QByteArray& message);
    void onDisconnected();
    void tellCloseOnceHandedOn();
    void deliverHeld();

    QWebSocket* m_socket;
    bool m_reading = true;
    QList<QByteArray> m_held;
    qint64 m_heldBytes = 0;
    qint64 m_waiting = 0;
    bool m_peerEnded = false; // its close waits behind what is held
};

} // namespace dv::web
