#pragma once
// What the window tests share: a tiny scripted server on an ephemeral
// loopback port, boxes answered by the test, and started clients.

#include "client/ui/ClientApp.h"
#include "client/ui/wServers.h"

#include "RecordingDialogs.h"

#include "shared/Frame.h"
#include "shared/FrameReader.h"
#include "shared/Messages.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <optional>

namespace dv::client::testing {

inline constexpr int kWaitMs = 5000;

// A server the test scripts frame by frame.
class ScriptedServer {
public:
    ScriptedServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_socket = m_server.nextPendingConnection();
            QObject::connect(m_socket, &QTcpSocket::readyRead, [this] {
                m_reader.feed(m_socket->readAll());
                while (auto cut = m_reader.next())
                    frames.append(Frame::Parse(cut->frame));
            });
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QTcpSocket* client() const { return m_socket; }

    // The next frame with this word after the last one taken, or nothing
    // when none comes in time.
    std::optional<Frame> waitFor(const QByteArray& word)
    {
        std::optional<Frame> found;
        (void)QTest::qWaitFor(
            [&] {
                for (; m_next < frames.size(); ++m_next) {
                    if (frames[m_next].command == word) {
                        found = frames[m_next++];
                        return true;
                    }
                }
                return false;
            },
            kWaitMs);
        return found;
    }

    void send(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    void sendAll(const QList<QByteArray>& frameList)
    {
        for (const QByteArray& frame : frameList)
            send(frame);
    }
    void dropClient() { m_socket->disconnectFromHost(); }

    QList<Frame> frames;

private:
    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    FrameReader m_reader;
    qsizetype m_next = 0;
};

// A client started on its own settings file.
struct TestClient {
    explicit TestClient(const QByteArray& nickname = "Painter", bool splash = false, const QByteArray& moreSettings = {})
    {
        settingsPath = dir.filePath(QStringLiteral("Client.ini"));
        QFile file(settingsPath);
        if (!nickname.isEmpty() && file.open(QIODevice::WriteOnly))
            file.write("[Player Information]\nNickname=" + nickname + "\n" + moreSettings);
        file.close();
        StartOptions options;
        options.settingsPath = settingsPath;
        options.dialogs = &dialogs;
        options.showSplash = splash;
        app = StartClient(options);
    }

    wMain& main() { return app->main; }
    ClientSession& session() { return app->session; }
    QString lastLine()
    {
        return session().chat().transcript().lineText(session().chat().transcript().lineCount() - 1);
    }
    bool waitForLine(const QString& line)
    {
        return QTest::qWaitFor([&] { return lastLine() == line; }, kWaitMs);
    }

    QTemporaryDir dir;
    QString settingsPath;
    test::RecordingDialogs dialogs;
    std::unique_ptr<ClientApp> app;
};

// Logs the client in through the connect command, as id 100001 into a room
// of these players (id, name, away flag, score each), after the server's
// offer of extensions if it makes one; true once the client is in the room.
inline bool LogIn(TestClient& client, ScriptedServer& server, const QList<QList<QByteArray>>& players,
                  const std::optional<QByteArray>& offer = std::nullopt)
{
    client.app->connection.setPort(server.port());
    client.session().ConnectToServer("127.0.0.1", false);
    if (!server.waitFor(kClientGreeting))
        return false;
    server.send(msg::Build(msg::s2c::Greeting, {"099"}));
    if (!server.waitFor("USER"))
        return false;
    server.send(msg::Build(msg::s2c::UserOk, {"100001"}));
    if (!server.waitFor("PASS"))
        return false;
    server.send(msg::Build(msg::s2c::PassOk, {"Hi", "Den", "-", "1", "10"}));
    if (offer)
        server.send(msg::Build(msg::s2c::ExtOffer, {*offer}));
    if (!server.waitFor("ULISTREQ"))
        return false;
    server.sendAll(msg::BuildGroups(msg::s2c::UList, players));
    server.send(msg::Build(msg::s2c::UListEnd));
    return QTest::qWaitFor([&] { return client.session().phase() == ConnectionPhase::InRoom; }, kWaitMs);
}

// Saves a picture of the window when DV_SCREENSHOT_DIR names a folder.
inline void Snapshot(QWidget* window, const char* name)
{
    const QString folder = qEnvironmentVariable("DV_SCREENSHOT_DIR");
    if (!folder.isEmpty() && window)
        window->grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace dv::client::testing
