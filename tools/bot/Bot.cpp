/*
 * Puts a BotSession on a real TCP socket. Socket bytes go into the session, and the session's send
 * callback writes frames back to the socket. Qt timers and a seeded random source back the
 * session, which holds references to both; they are built in the initializer list before the
 * session is made in the body. The session's observers are re-emitted as Qt signals.
 */
#include "bot/Bot.h"

#include "shared/shell/QtTimer.h"

namespace dv::bot {

Bot::Bot(Profile profile, std::uint32_t seed, QObject* parent)
    : QObject(parent), m_timers(std::make_unique<QtTimerFactory>()), m_random(MakeRandomSource(seed))
{
    m_session = std::make_unique<BotSession>(std::move(profile), *m_timers, *m_random,
                                             [this](const QByteArray& frame) { m_socket.write(frame); });
    m_session->onLoggedIn = [this] { emit loggedIn(m_session->connectionId()); };
    m_session->onRefused = [this](const QByteArray& reason) { emit refused(reason); };
    m_session->onFrame = [this](const Frame& frame) { emit frameReceived(frame.command, frame.data); };
    m_session->onChat = [this](std::int64_t id, const QByteArray& text) { emit chatReceived(id, text); };
    m_session->onDraw = [this](const DrawCommand& command) { emit drawReceived(command); };

    // LowDelayOption turns off send coalescing, so each small frame goes out at once.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(&m_socket, &QTcpSocket::connected, this, [this] { m_session->connected(); });
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        // A false return means the receive buffer overflowed, and the connection is dropped.
        if (!m_session->received(m_socket.readAll()))
            m_socket.abort();
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        m_session->disconnected();
        emit disconnected();
    });
    // A session still in Disconnected means connected() never ran, so only a failed connect
    // reports here.
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // A refused or failed connect never reaches "disconnected".
        if (m_socket.state() != QAbstractSocket::ConnectedState &&
            m_session->state() == BotSession::State::Disconnected)
            emit disconnected();
    });
}

Bot::~Bot()
{
    // Signals are cut first so nothing the abort raises reaches the lambdas, which use the
    // session.
    m_socket.disconnect(this);
    m_socket.abort();
}

void Bot::connectTo(const QString& host, quint16 port)
{
    // The connect is asynchronous; login begins when the connected signal fires.
    m_socket.connectToHost(host, port);
}

void Bot::disconnectFromServer()
{
    m_socket.abort();
}

} // namespace dv::bot
