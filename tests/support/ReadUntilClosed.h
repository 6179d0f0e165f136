#pragma once
// Everything a socket receives until its peer closes it (or the wait ends).
// The wait runs the event loop, so a server in this thread gets to answer.

#include <QByteArray>
#include <QTcpSocket>
#include <QTest>

namespace dv::test {

inline QByteArray ReadUntilClosed(QTcpSocket& socket, int waitMs)
{
    QByteArray received;
    (void)QTest::qWaitFor(
        [&] {
            received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
    return received + socket.readAll();
}

} // namespace dv::test
