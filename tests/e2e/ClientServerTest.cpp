// The real Doodlevox_Server program and a client (its real windows, in this
// process) logging in through the server browser; a second player joins by
// a raw socket speaking the protocol.

#include "RealServer.h"

#include <gtest/gtest.h>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

// A player on a bare socket: it cuts the frames it gets and answers pings.
class RawPlayer {
public:
    // The handler is hooked up before connecting, so no early bytes are missed. A read may hold
    // part of a frame or several, and the reader hands back only whole ones.
    bool connectTo(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] {
            m_reader.feed(m_socket.readAll());
            while (auto cut = m_reader.next()) {
                const Frame frame = Frame::Parse(cut->frame);
                // A PING is answered at once so the server keeps the connection, and it is still
                // stored in frames like any other frame.
                if (frame.command == "PING")
                    send(msg::Build(msg::c2s::Pong));
                frames.append(frame);
            }
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        return m_socket.waitForConnected(kWaitMs);
    }
    void send(const QByteArray& frame)
    {
        m_socket.write(frame);
        m_socket.flush();
    }
    // Looks through every frame received so far, not only new ones, so a word seen earlier matches
    // at once.
    bool waitFor(const QByteArray& word)
    {
        return QTest::qWaitFor(
            [&] {
                for (const Frame& frame : frames) {
                    if (frame.command == word)
                        return true;
                }
                return false;
            },
            kWaitMs);
    }
    // Walks the login in order, waiting for the server's reply to each step before sending the
    // next. An ASSERT failing here returns only from logIn, not from the test.
    void logIn(const QByteArray& nickname)
    {
        send(msg::Build(msg::c2s::Greeting, {VersionText()}));
        ASSERT_TRUE(waitFor(kServerGreeting));
        send(msg::Build(msg::c2s::User, {nickname, "0", "20", "Male", "-", "-", "-"}));
        ASSERT_TRUE(waitFor("USEROK"));
        send(msg::Build(msg::c2s::Pass, {msg::c2s::kNoPassword}));
        ASSERT_TRUE(waitFor("PASSOK"));
        send(msg::Build(msg::c2s::UListReq));
        ASSERT_TRUE(waitFor("ULISTEND"));
    }

    // Every parsed frame, in the order it arrived; it is never cleared.
    QList<Frame> frames;

private:
    QTcpSocket m_socket;
    FrameReader m_reader;
};

TEST_F(RealServer, ClientLogsInThroughTheBrowserAndSeesASecondPlayer)
{
    TestClient client("Painter");
    wMain& w = client.main();
    w.mCONNECT->trigger();
    wServers* browser = w.serverBrowser();
    ASSERT_NE(browser, nullptr);
    browser->txtAddress->setText("127.0.0.1");
    browser->txtName->setText("Local");
    browser->txtDescription->setText("The real server");
    QTest::mouseClick(browser->cmdConnect, Qt::LeftButton);

    // Alone in the room: practice mode, then the message of the day.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.session().phase() == ConnectionPhase::InRoom; }, kWaitMs))
        << client.lastLine().toStdString();
    // Alone in the room, the user list holds just this client, and the server has given it a
    // non-zero id.
    EXPECT_EQ(w.lvwUsers->model()->rowCount(), 1);
    EXPECT_EQ(w.labAdmin->text(), "Painter");
    EXPECT_TRUE(w.mDISCONNECT->isEnabled());
    EXPECT_FALSE(w.mCONNECT->isEnabled());
    EXPECT_NE(client.session().state().myUserId(), 0);

    RawPlayer second;
    ASSERT_TRUE(second.connectTo(kGamePort));
    second.logIn("Sketcher");
    ASSERT_TRUE(client.waitForLine("<SYSTEM>: ** Sketcher has joined the room!"));
    EXPECT_EQ(w.lvwUsers->model()->rowCount(), 2);
    // Two players enable the start button; after the second leaves it is disabled again.
    EXPECT_TRUE(w.cmdStartGameSkipGo->isEnabled());

    second.send(msg::Build(msg::c2s::Say, {"hello from a socket"}));
    ASSERT_TRUE(client.waitForLine("<SKETCHER>: hello from a socket"));

    second.send(msg::Build(msg::c2s::Part, {"off to bed"}));
    // The part reason the socket sent appears in brackets in the server's line.
    ASSERT_TRUE(client.waitForLine("<SERVER>: Sketcher has left (off to bed)."));
    EXPECT_FALSE(w.cmdStartGameSkipGo->isEnabled());
    EXPECT_EQ(w.lvwUsers->model()->rowCount(), 1);

    w.mDISCONNECT->trigger();
    // Disconnecting writes this transcript line and enables Connect again.
    ASSERT_TRUE(client.waitForLine("<SYSTEM>: Disconnected from server."));
    EXPECT_TRUE(w.mCONNECT->isEnabled());
}

} // namespace
