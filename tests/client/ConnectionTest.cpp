// The client's connection against a scripted server on a loopback port: how
// what arrives is handed to the session.

#include "ClientTestKit.h"

#include "shared/Frame.h"
#include "shared/Messages.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

using namespace dv;
using namespace dv::client;
using namespace dv::client::testing;

namespace {

// Nagle is off once connected: a frame the server does not answer (the
// extension offer's "EXTACCEPT") must not hold the next one back until the
// server's delayed ACK, 40 ms in which another player can log in first.
TEST(Connection, FramesGoOutWithoutWaitingForTheServersAcknowledgement)
{
    ScriptedServer server;
    TestClient client;
    client.app->connection.setPort(server.port());
    client.session().ConnectToServer("127.0.0.1", false);
    ASSERT_TRUE(server.waitFor(kClientGreeting).has_value());
    EXPECT_EQ(client.app->connection.socket().socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
}

// A burst that takes long to draw is worked off in slices: the event loop
// has its turn again and again while the burst is handled, the frames keep
// their order and every "PING" on the way is answered.
TEST(Connection, BurstIsHandledInSlicesWithTheEventLoopBetween)
{
    ScriptedServer server;
    TestClient client;
    ASSERT_TRUE(LogIn(client, server, {{"100000", "@Host", "0", "0"}, {"100001", "Painter", "0", "0"}}));

    // Full-pad fills in two colours by turns, each followed by its number as
    // the indicator colour ("CC"), with a "PING" half-way and one at the end.
    constexpr int kFills = 1000;
    QByteArray burst;
    for (int i = 1; i <= kFills; ++i) {
        burst += BuildFrame("PA", i % 2 ? "100000\x03" "12" : "100000\x03" "0");
        burst += BuildFrame("FL", "100000\x03" "250\x03" "150");
        burst += BuildFrame("CC", "100000\x03" + QByteArray::number(i));
        if (i == kFills / 2)
            burst += msg::Build(msg::s2c::Ping);
    }
    burst += msg::Build(msg::s2c::Ping);

    const DrawingPad& pad = client.session().pad();
    QList<int> seen;  // the last fill handled, at each turn of the event loop
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] { seen.append(pad.controls().indicatorTextColour); });
    probe.start();
    server.send(burst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pad.controls().indicatorTextColour == kFills; }, 120000));
    probe.stop();

    const auto during = std::count_if(seen.begin(), seen.end(), [](int fill) { return fill > 0 && fill < kFills; });
    EXPECT_GE(during, 10) << "turns of the event loop while the burst was handled";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(server.waitFor("PONG").has_value());
    EXPECT_TRUE(server.waitFor("PONG").has_value());
}

} // namespace
