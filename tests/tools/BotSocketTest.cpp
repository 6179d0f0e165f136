// The bot on a real loopback socket, against a scripted server that gives
// the login replies and records what the bot sends.

#include "bot/Bot.h"

#include "shared/FrameReader.h"
#include "shared/Messages.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace dv;

namespace {

// Listens on a loopback port the system picks and plays the server's side of the login. It keeps
// only the most recently accepted socket as the peer. Every frame the bot sends is recorded in
// arrival order, whether or not it gets a reply.
class ScriptedServer : public QObject {
public:
    ScriptedServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_peer = m_server.nextPendingConnection();
            connect(m_peer, &QTcpSocket::readyRead, this, [this] { read(); });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QTcpSocket* peer() const { return m_peer; }
    const QList<Frame>& frames() const { return m_frames; }
    void send(const QByteArray& bytes) { m_peer->write(bytes); }

private:
    void read()
    {
        // A read can end partway through a frame. The loop drains every complete frame, and the
        // reader keeps the rest until the next readyRead.
        m_reader.feed(m_peer->readAll());
        while (auto cut = m_reader.next()) {
            const Frame f = Frame::Parse(cut->frame);
            m_frames.append(f);
            // The USEROK reply carries 100000, which the test later expects as the bot's
            // connection ID. ULIST and ULISTEND go out in one write, so the bot must split two
            // frames from a single read.
            if (f.command == kClientGreeting)
                send(BuildFrame(kServerGreeting, "099"));
            else if (f.command == "USER")
                send(BuildFrame("USEROK", "100000"));
            else if (f.command == "PASS")
                send(BuildFrame("PASSOK", JoinFields({"Hi", "Room", "-", "1", "10"})));
            else if (f.command == "ULISTREQ")
                send(BuildFrame("ULIST", JoinFields({"100000", "Robo", "0", "0"})) +
                     BuildFrame("ULISTEND", ""));
        }
    }

    QTcpServer m_server;
    QTcpSocket* m_peer = nullptr;
    FrameReader m_reader;
    QList<Frame> m_frames;
};

// Polls up to 100 times, waiting at most 50 ms each time for the peer's readyRead, so it gives up
// after about 5 s. It recounts all recorded frames on every pass. The peer must already be
// connected.
bool WaitForCommand(const ScriptedServer& server, const QByteArray& command, int atLeast = 1)
{
    for (int i = 0; i < 100; ++i) {
        int count = 0;
        for (const Frame& f : server.frames())
            count += f.command == command;
        if (count >= atLeast)
            return true;
        // The spy's wait runs the event loop, which lets read() record new frames before the next
        // count.
        QSignalSpy idle(server.peer(), &QTcpSocket::readyRead);
        idle.wait(50);
    }
    return false;
}

TEST(BotSocket, LogsInAnswersPingChatsDrawsAndNoticesTheClose)
{
    ScriptedServer server;
    bot::Profile profile;
    profile.nickname = "Robo";
    bot::Bot robo(profile);
    QSignalSpy loggedIn(&robo, &bot::Bot::loggedIn);
    QSignalSpy chat(&robo, &bot::Bot::chatReceived);
    QSignalSpy gone(&robo, &bot::Bot::disconnected);

    robo.connectTo("127.0.0.1", server.port());
    ASSERT_TRUE(loggedIn.wait(5000));
    EXPECT_EQ(loggedIn.at(0).at(0).toLongLong(), 100000);
    EXPECT_EQ(robo.connectionId(), 100000);

    // Two frames in one write check that the bot answers the PING and still handles the SAY behind
    // it.
    server.send(BuildFrame("PING", "-") + BuildFrame("SAY", JoinFields({"100001", "hello"})));
    ASSERT_TRUE(WaitForCommand(server, "PONG"));
    // The chat signal may already have fired while WaitForCommand ran the event loop, and wait()
    // only catches a later emission.
    ASSERT_TRUE(chat.count() > 0 || chat.wait(5000));
    EXPECT_EQ(chat.at(0).at(1).toByteArray(), "hello");

    robo.say("hi back");
    robo.session().setDrawing(200);
    // The test waits for at least five FH frames before setting drawing back to 0.
    ASSERT_TRUE(WaitForCommand(server, "FH", 5));
    robo.session().setDrawing(0);
    ASSERT_TRUE(WaitForCommand(server, "SAY"));
    // Only frames from the bot are recorded, so the first SAY found is the bot's own.
    const auto say = std::find_if(server.frames().begin(), server.frames().end(),
                                  [](const Frame& f) { return f.command == "SAY"; });
    EXPECT_EQ(say->data, "hi back");

    server.peer()->abort();
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_FALSE(robo.isLoggedIn());
}

TEST(BotSocket, ANoListenerMeansDisconnected)
{
    // Listening and then closing yields a port number with no listener, so the connect is refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    bot::Bot robo(bot::Profile{});
    QSignalSpy gone(&robo, &bot::Bot::disconnected);
    robo.connectTo("127.0.0.1", port);
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_FALSE(robo.isConnected());
}

} // namespace
