// The server's write path with real sockets: drawing frames from one player
// go through the core and the network shell to 40 others on loopback. Each
// iteration is one event (a read of the artist's socket holding N frames)
// and the pass of the loop that follows it; "sends_per_event" counts the
// sendmsg() calls the shell made: one per receiver, however many frames the
// event produced for each.

#include "shared/Drawing.h"
#include "shared/Messages.h"
#include "server/core/ServerCore.h"
#include "server/net/ServerNetwork.h"
#include "shared/Timer.h"
#include "shared/Version.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// Qt's sockets need an application object; the benchmark main makes none.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "dv_microbench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

int ConnectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Takes whatever the kernel holds for the socket; the number of bytes.
std::size_t Drain(int fd)
{
    static std::vector<char> scratch(1 << 16);
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, scratch.data(), scratch.size(), MSG_DONTWAIT);
        if (n <= 0)
            return total;
        total += std::size_t(n);
    }
}

template <typename Done>
bool RunEventsUntil(Done done)
{
    for (int i = 0; i < 20000 && !done(); ++i) {
        QCoreApplication::processEvents();
        ::usleep(100);
    }
    return done();
}

// One artist and `receivers` others, logged in through the real shell.
struct LoopbackRoom {
    dv::ServerNetwork network{0, QHostAddress(QHostAddress::LocalHost)};
    dv::NullConsole console;
    dv::VirtualClock clock;
    std::unique_ptr<dv::RandomSource> random = dv::MakeRandomSource(1);
    dv::ServerCore core{network, console, clock, *random};
    std::vector<int> clients; // client-side descriptors; [0] is the artist's
    bool ready = false;

    explicit LoopbackRoom(int receivers)
    {
        namespace c2s = dv::msg::c2s;
        network.setCore(&core);
        core.InitialiseMasterSocket();
        const QByteArray login =
            dv::msg::Build(c2s::Greeting, {dv::VersionText()}) +
            dv::msg::Build(c2s::User, {"p", "0", "20", "Male", "", "", ""}) +
            dv::msg::Build(c2s::Pass, {c2s::kNoPassword}) + dv::msg::Build(c2s::UListReq);
        for (int i = 0; i <= receivers; ++i) {
            const int fd = ConnectTo(network.serverPort());
            if (fd < 0)
                return;
            clients.push_back(fd);
            if (!RunEventsUntil([&] { return core.connectionCount() == i + 1; }))
                return;
            ::send(fd, login.data(), std::size_t(login.size()), MSG_NOSIGNAL);
            if (!RunEventsUntil([&] { return core.slotTable()[i + 1].isLoggedIn(); }))
                return;
        }
        RunEventsUntil([&] {
            std::size_t got = 0;
            for (const int fd : clients)
                got += Drain(fd);
            return got == 0;
        });
        ready = true;
    }
    ~LoopbackRoom()
    {
        for (const int fd : clients)
            ::close(fd);
    }
};

void BM_FramesThroughTheShellTo40(benchmark::State& state)
{
    EnsureApplication();
    const int framesPerEvent = int(state.range(0));
    LoopbackRoom room(40);
    if (!room.ready) {
        state.SkipWithError("the room did not log in");
        return;
    }
    QByteArray arrival;
    for (int i = 0; i < framesPerEvent; ++i)
        arrival += dv::EncodeDraw({dv::DrawCode::FH, {double(120 + i % 50), 45, 124, 47}, 0});
    const qint64 sendsBefore = room.network.sends();
    std::size_t delivered = 0;
    for ([[maybe_unused]] auto _ : state) {
        room.core.dataArrived(1, arrival);
        room.network.flush();
        for (std::size_t r = 1; r < room.clients.size(); ++r)
            delivered += Drain(room.clients[r]);
    }
    benchmark::DoNotOptimize(delivered);
    state.SetItemsProcessed(state.iterations() * framesPerEvent);
    state.counters["sends_per_event"] =
        double(room.network.sends() - sendsBefore) / double(state.iterations());
    state.counters["frames_per_event"] = framesPerEvent;
}
BENCHMARK(BM_FramesThroughTheShellTo40)->Arg(1)->Arg(16)->Arg(256)->UseRealTime();

} // namespace
