/*
 * Accepts connections for a listening QTcpServer by itself: start() pauses the server's own
 * accepting and watches its descriptor with a notifier. Each activation drains every waiting
 * connection with accept4 and hands each one on through accepted(). A failed accept disables the
 * notifier for kRetryMs and is reported through failed(). stop() clears the notifier, which also
 * ends a drain that is running.
 */
#include "server/net/Acceptor.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

namespace dv {

SocketError ErrnoError(int number)
{
    return {number, QString::fromLocal8Bit(std::strerror(number))};
}

void Acceptor::start(QTcpServer& listener)
{
    stop();
    listener.pauseAccepting();
    m_notifier = new QSocketNotifier(listener.socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Acceptor::acceptPending);
}

void Acceptor::stop()
{
    // The notifier may be the one whose signal is running.
    if (m_notifier)
        std::exchange(m_notifier, nullptr)->deleteLater();
}

void Acceptor::acceptPending()
{
    // The condition is checked again on each pass because a receiver of accepted() may call
    // stop(), or a failure may have disabled the notifier.
    while (m_notifier && m_notifier->isEnabled()) {
        const int descriptor =
            ::accept4(int(m_notifier->socket()), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // The request still waits and would fail again at once:
                // accepting resumes a moment later.
                const int number = errno;
                m_notifier->setEnabled(false);
                // The notifier is the timer's context, so a notifier that stop() deleted in the
                // meantime is never re-enabled.
                QTimer::singleShot(kRetryMs, m_notifier, [notifier = m_notifier] { notifier->setEnabled(true); });
                emit failed(ErrnoError(number));
            }
            return;
        }
        auto* socket = new QTcpSocket(this);
        // A descriptor that Qt refuses is closed here, and the loop goes on to the next waiting
        // connection.
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(descriptor);
            delete socket;
            continue;
        }
        emit accepted(socket);
    }
}

} // namespace dv
