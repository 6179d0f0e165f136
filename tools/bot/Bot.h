#pragma once
// The headless bot on a real socket: BotSession driven by a QTcpSocket and Qt
// timers, with its observers as signals so a test can wait on them.

#include "bot/BotSession.h"

#include <QObject>
#include <QTcpSocket>

#include <memory>

namespace dv::bot {

class Bot : public QObject {
    Q_OBJECT
public:
    explicit Bot(Profile profile, std::uint32_t seed = 1, QObject* parent = nullptr);
    ~Bot() override;

    void connectTo(const QString& host, quint16 port);
    // Drops the connection at once.
    void disconnectFromServer();

    BotSession& session() { return *m_session; }
    const BotSession& session() const { return *m_session; }
    bool isLoggedIn() const { return m_session->isLoggedIn(); }
    std::int64_t connectionId() const { return m_session->connectionId(); }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void say(const QByteArray& text) { m_session->say(text); }
    void draw(const DrawCommand& command) { m_session->draw(command); }
    void part(const QByteArray& reason) { m_session->part(reason); }
    void sendFrame(const QByteArray& frame) { m_session->sendFrame(frame); }

signals:
    void loggedIn(qint64 connectionId);
    void refused(const QByteArray& reason);
    void frameReceived(const QByteArray& command, const QByteArray& data);
    void chatReceived(qint64 speakerId, const QByteArray& text);
    void drawReceived(const dv::DrawCommand& command);
    void disconnected();

private:
    QTcpSocket m_socket;
    std::unique_ptr<TimerFactory> m_timers;
    std::unique_ptr<RandomSource> m_random;
    std::unique_ptr<BotSession> m_session;
};

} // namespace dv::bot
