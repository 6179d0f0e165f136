// The server core's hot path with every effect a no-op, so only the core's
// own work is timed: a drawing frame through the receive path and
// HandleClientMessage, relayed to 0 or 40 others, and one frame broadcast to
// 40 logged-in slots. Both go in through the core's public entry points
// (dataArrived; messageAll, whose "SERVERMSG" goes out by BroadcastFrame).

#include "shared/Drawing.h"
#include "shared/Messages.h"
#include "server/core/ServerCore.h"
#include "shared/Timer.h"
#include "shared/Version.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

class NullNetwork final : public dv::NetworkEffects {
public:
    long long writes = 0;

    bool acceptConnection(int) override { return true; }
    void refuseConnection(QByteArrayView) override {}
    void setReading(int, bool) override {}
    std::optional<dv::SocketError> write(int, QByteArrayView bytes) override
    {
        benchmark::DoNotOptimize(bytes.data());
        ++writes;
        return std::nullopt;
    }
    std::vector<dv::FailedWrite> writeToEach(std::span<const int> receivers, QByteArrayView frame) override
    {
        benchmark::DoNotOptimize(frame.data());
        writes += static_cast<long long>(receivers.size());
        return {};
    }
    void closeConnection(int) override { std::abort(); } // nothing here may close
    std::optional<dv::SocketError> startListening() override { return std::nullopt; }
    void stopListening() override {}
    bool isListening() const override { return true; }
    QString localAddress() const override { return QStringLiteral("127.0.0.1"); }
    QString localHostName() const override { return QStringLiteral("bench"); }
};

// A server core with `players` connections logged in on slots 1..players.
struct Room {
    NullNetwork network;
    dv::NullConsole console;
    dv::VirtualClock clock;
    std::unique_ptr<dv::RandomSource> random = dv::MakeRandomSource(1);
    dv::ServerCore core{network, console, clock, *random};

    explicit Room(int players)
    {
        namespace c2s = dv::msg::c2s;
        core.InitialiseMasterSocket();
        for (int slot = 1; slot <= players; ++slot) {
            core.connectionRequested(QStringLiteral("127.0.0.1"));
            const QByteArray nickname = "p" + QByteArray::number(slot);
            core.dataArrived(slot, dv::msg::Build(c2s::Greeting, {dv::VersionText()}) +
                                       dv::msg::Build(c2s::User, {nickname, "0", "20", "Male", "", "", ""}) +
                                       dv::msg::Build(c2s::Pass, {c2s::kNoPassword}) +
                                       dv::msg::Build(c2s::UListReq));
        }
        network.writes = 0;
    }
};

void BM_DrawingFrameThroughCore(benchmark::State& state)
{
    const int others = int(state.range(0));
    Room room(1 + others);
    const QByteArray frame = dv::EncodeDraw({dv::DrawCode::FH, {120, 45, 124, 47}, 0});
    for ([[maybe_unused]] auto _ : state)
        room.core.dataArrived(1, frame);
    state.SetItemsProcessed(state.iterations());
    state.counters["writes_per_frame"] = double(room.network.writes) / double(state.iterations());
}
BENCHMARK(BM_DrawingFrameThroughCore)->Arg(0)->Arg(40);

void BM_BroadcastFrameTo40(benchmark::State& state)
{
    Room room(40);
    const QByteArray text = "The next round starts in a minute.";
    for ([[maybe_unused]] auto _ : state)
        room.core.messageAll(text);
    state.SetItemsProcessed(state.iterations());
    state.counters["writes_per_frame"] = double(room.network.writes) / double(state.iterations());
}
BENCHMARK(BM_BroadcastFrameTo40);

} // namespace
