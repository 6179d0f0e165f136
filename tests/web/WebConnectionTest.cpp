// A browser's WebSocket as one connection of the room, on loopback: its
// messages reach the room in order, wait while the room paces it (up to a
// bound), a peer's close comes after what it sent, the room's output goes out
// as binary messages, and an end after a farewell delivers the farewell first.

#include "server/web/WebConnection.h"
#include "server/web/WebPort.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

namespace dv::web {
namespace {

constexpr int kWaitMs = 5000;

class WebConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WebPortSettings settings;
        settings.address = QHostAddress::LocalHost;
        settings.port = 0;
        m_port = std::make_unique<WebPort>(settings);
        ASSERT_FALSE(m_port->listen().has_value());
        QObject::connect(m_port.get(), &WebPort::webSocketReady, [this](QWebSocket* socket) {
            connection = new WebConnection(socket);
            connection->arrived = [this](QByteArrayView bytes) { arrivals += bytes.toByteArray(); };
            connection->closed = [this] { ++closes; };
        });
        QObject::connect(&browser, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray& message) { received.append(message); });
        browser.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_port->serverPort())));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return connection && browser.state() == QAbstractSocket::ConnectedState; }, kWaitMs));
    }

    void TearDown() override
    {
        if (connection && !ended)
            connection->end(true);
    }

    std::unique_ptr<WebPort> m_port;
    QWebSocket browser;
    WebConnection* connection = nullptr; // frees itself once ended
    bool ended = false;
    QByteArray arrivals;
    QList<QByteArray> received;
    int closes = 0;
};

TEST_F(WebConnectionTest, PacedMessagesWaitAndComeInOrder)
{
    browser.sendBinaryMessage("one|");
    ASSERT_TRUE(QTest::qWaitFor([this] { return arrivals == "one|"; }, kWaitMs));
    connection->setReading(false);
    browser.sendBinaryMessage("two|");
    browser.sendTextMessage(QStringLiteral("three|"));
    // The answer to a ping comes once the port has handled what came before it.
    QSignalSpy pong(&browser, &QWebSocket::pong);
    browser.ping();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pong.isEmpty(); }, kWaitMs));
    EXPECT_EQ(arrivals, "one|");
    connection->setReading(true);
    browser.sendBinaryMessage("four|");
    ASSERT_TRUE(QTest::qWaitFor([this] { return arrivals.endsWith("four|"); }, kWaitMs));
    EXPECT_EQ(arrivals, "one|two|three|four|");
}

TEST_F(WebConnectionTest, APeerThatClosesWhilePacedHasItsMessagesDeliveredBeforeTheClose)
{
    connection->closed = [this] { arrivals += "<closed>"; };
    connection->setReading(false);
    browser.sendBinaryMessage("one|");
    browser.sendBinaryMessage("two|");
    browser.close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return browser.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    // The room still reads nothing: the close waits behind what it holds,
    // and what the room sends meanwhile is dropped, not failed.
    QTest::qWait(100);
    EXPECT_EQ(arrivals, "");
    const QByteArrayView pieces[] = {"SAY\x02" "1|one\x01"};
    EXPECT_FALSE(connection->send(pieces).has_value());
    connection->setReading(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return arrivals.endsWith("<closed>"); }, kWaitMs));
    EXPECT_EQ(arrivals, "one|two|<closed>");
}

TEST_F(WebConnectionTest, APeerThatOverrunsThePacingIsCutAsIfItClosed)
{
    connection->setReading(false);
    const QByteArray message(WebPort::kMaxMessageBytes, 'x');
    for (qint64 sent = 0; sent <= WebConnection::kMaxHeldBytes; sent += message.size())
        browser.sendBinaryMessage(message);
    ASSERT_TRUE(QTest::qWaitFor([this] { return closes == 1; }, kWaitMs));
    EXPECT_TRUE(arrivals.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([this] { return browser.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
}

TEST_F(WebConnectionTest, OutputGoesOutAsOneBinaryMessageASendAndTheFarewellBeforeTheEnd)
{
    const QByteArrayView pieces[] = {"CHAT\x02", "hi\x01"};
    ASSERT_FALSE(connection->send(pieces).has_value());
    ASSERT_TRUE(QTest::qWaitFor([this] { return received.size() == 1; }, kWaitMs));
    EXPECT_EQ(received.first(), QByteArray("CHAT\x02hi\x01"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return connection->waiting() == 0; }, kWaitMs));

    const QByteArrayView farewell[] = {"SERVERMSG\x02" "bye\x01"};
    ASSERT_FALSE(connection->send(farewell).has_value());
    connection->end(false);
    ended = true;
    ASSERT_TRUE(QTest::qWaitFor([this] { return browser.state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received.last(), QByteArray("SERVERMSG\x02" "bye\x01"));
    EXPECT_EQ(closes, 0); // the room ended it: nothing is told back
}

} // namespace
} // namespace dv::web
