#pragma once
// A player on loopback for console tests: logs in, sends frames and collects
// what the server sends, frame by frame.

#include "Frame.h"
#include "Messages.h"
#include "Version.h"

#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace dv::test {

class TestClient {
public:
    TestClient()
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            m_buffer += socket.readAll();
            qsizetype end;
            while ((end = m_buffer.indexOf(kFrameTerminator)) >= 0) {
                frames.push_back(Frame::Parse(QByteArrayView(m_buffer).first(end)));
                m_buffer.remove(0, end + 1);
            }
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
    }

    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    }

    void send(const QByteArray& frame)
    {
        socket.write(frame);
        socket.flush();
    }

    // The index of the first frame with this command from `from` on; -1 when
    // none came within the time.
    int waitFor(QByteArrayView command, int from = 0)
    {
        int found = -1;
        (void)QTest::qWaitFor([&] {
            for (int i = from; i < int(frames.size()); ++i) {
                if (frames[std::size_t(i)].command == command) {
                    found = i;
                    return true;
                }
            }
            return false;
        }, 5000);
        return found;
    }

    // The commands received so far from `from` on, without waiting.
    QList<QByteArray> commands(int from = 0) const
    {
        QList<QByteArray> seen;
        for (std::size_t i = std::size_t(from); i < frames.size(); ++i)
            seen << frames[i].command;
        return seen;
    }

    bool waitForClose() { return QTest::qWaitFor([this] { return m_closed; }, 5000); }
    bool closed() const { return m_closed; }

    // Greeting, "USER", "PASS": logged in with this nickname.
    ::testing::AssertionResult logIn(const QByteArray& nickname)
    {
        send(msg::Build(msg::c2s::Greeting, {VersionText()}));
        if (waitFor(kServerGreeting) < 0)
            return ::testing::AssertionFailure() << "no greeting";
        send(msg::Build(msg::c2s::User, {nickname, "0", "25", "Female", "Lisbon", "http://home.test", "Hi!"}));
        if (waitFor("USEROK") < 0)
            return ::testing::AssertionFailure() << "no USEROK";
        send(msg::Build(msg::c2s::Pass, {msg::c2s::kNoPassword}));
        if (waitFor("PASSOK") < 0)
            return ::testing::AssertionFailure() << "no PASSOK";
        return ::testing::AssertionSuccess();
    }

    QTcpSocket socket;
    std::vector<Frame> frames;

private:
    QByteArray m_buffer;
    bool m_closed = false;
};

} // namespace dv::test
