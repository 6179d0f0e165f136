#pragma once
// Takes the connections a listening QTcpServer is asked for, on the
// listener's own descriptor, instead of QTcpServer: its socket engine keeps
// only the first error it meets (the "would block" that ends the first round
// of accepts), so a later failed accept would pass for a temporary one,
// unreported, and the listener spin on the request that still waits. Here a
// failed accept (no descriptor left) is reported, and accepting pauses for
// kRetryMs before it tries again.

#include "server/core/ServerEffects.h"

#include <QObject>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace dv {

class Acceptor final : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 1000;

    using QObject::QObject;

    // Accepts for the listener, which listens already, from now on.
    void start(QTcpServer& listener);
    // Accepts no more (also from inside accepted()); the listener is the caller's to close.
    void stop();

signals:
    // A new connection; the socket is the acceptor's child until the
    // receiver gives it another parent.
    void accepted(QTcpSocket* socket);
    // An accept failed for a reason other than a connection that gave up.
    void failed(const SocketError& error);

private:
    void acceptPending();

    QSocketNotifier* m_notifier = nullptr; // the listener's, while it is accepted for
};

// A system error (errno) as a socket error, with its text.
SocketError ErrnoError(int number);

} // namespace dv
