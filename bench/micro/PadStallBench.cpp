// The client's event loop while a burst of frames is worked off. A writer
// thread sends the burst over a loopback socket to a real ServerConnection
// and session, whose pad a PadWidget shows; a 1 ms timer on the event loop
// records the longest gap between its ticks (the longest stall) until the
// burst's last frame has been handled. Each burst goes through twice per
// round: in slices, as shipped, and in one go (a slice as long as the work),
// the yardstick for the total time.
//   fills     full-pad flood fills in two colours by turns (2 MB by default)
//   picture   a late joiner's picture: 20 000 freehand frames
// dv_padstall [ROUNDS] [FILL_BYTES]

#include "NullClientView.h"
#include "client/core/ClientSession.h"
#include "client/ui/PadWidget.h"
#include "client/ui/ServerConnection.h"

#include "shared/Drawing.h"
#include "shared/Frame.h"
#include "shared/Timer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace dv;
using namespace dv::client;

using bench::NullView;

constexpr int kLastMark = 424242;

QByteArray Relayed(DrawCode code, std::initializer_list<double> values)
{
    DrawCommand command;
    command.code = code;
    std::copy(values.begin(), values.end(), command.values.begin());
    return BuildFrame(DrawSpec(code).wordView(), RelayDrawData(code, 100000, EncodeDrawData(command)));
}

QByteArray Fills(qsizetype bytes)
{
    QByteArray burst;
    for (int i = 0; burst.size() < bytes; ++i) {
        burst += Relayed(DrawCode::PA, {double(i % 2 ? 12 : 0)});
        burst += Relayed(DrawCode::FL, {250, 150});
    }
    return burst;
}

QByteArray Picture(int frames)
{
    QByteArray burst;
    auto random = MakeRandomSource(7);
    int x = 250, y = 150;
    for (int i = 0; i < frames; ++i) {
        const int nx = std::clamp(x + random->below(17) - 8, 0, kPadWidth - 1);
        const int ny = std::clamp(y + random->below(17) - 8, 0, kPadHeight - 1);
        burst += Relayed(DrawCode::FH, {double(x), double(y), double(nx), double(ny)});
        x = nx;
        y = ny;
    }
    return burst;
}

// Listens on a free loopback port, writes the burst to the first caller and
// then reads until it hangs up.
void Serve(int listener, const QByteArray& burst)
{
    const int peer = accept(listener, nullptr, nullptr);
    for (qsizetype at = 0; at < burst.size();) {
        const ssize_t n = write(peer, burst.constData() + at, size_t(burst.size() - at));
        if (n <= 0)
            break;
        at += n;
    }
    char sink[4096];
    while (read(peer, sink, sizeof sink) > 0) {
    }
    close(peer);
}

struct Figures {
    double maxStallMs = 0;
    double totalMs = 0;
};

Figures Run(const QByteArray& burst, bool sliced)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("dv_padstall: loopback listener");
        std::exit(1);
    }
    std::thread server(Serve, listener, burst + Relayed(DrawCode::CC, {double(kLastMark)}));

    ServerConnection connection;
    NullView view;
    VirtualClock clock;
    auto random = MakeRandomSource(1);
    ClientSession session(connection, view, clock, *random);
    connection.setSession(&session);
    connection.setPort(ntohs(address.sin_port));
    if (!sliced)
        connection.setSliceTime(std::chrono::hours(1));
    PadWidget widget;
    widget.attach(session.pad());
    session.pad().setView(&widget);
    widget.show();

    QEventLoop loop;
    QElapsedTimer total, sinceTick;
    Figures figures;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        figures.maxStallMs = std::max(figures.maxStallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.start();
        if (session.pad().controls().indicatorTextColour == kLastMark)
            loop.quit();
    });
    QObject::connect(&connection.socket(), &QTcpSocket::connected, [&] {
        total.start();
        sinceTick.start();
        probe.start();
    });
    session.ConnectToServer("127.0.0.1");
    loop.exec();
    figures.totalMs = total.nsecsElapsed() / 1e6;
    connection.setSession(nullptr);
    connection.close();
    server.join();
    close(listener);
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const qsizetype fillBytes = argc > 2 ? atol(argv[2]) : 2 * 1024 * 1024;
    const struct {
        const char* name;
        QByteArray burst;
    } bursts[] = {{"fills", Fills(fillBytes)}, {"picture", Picture(20000)}};
    std::printf("%-8s %9s %16s %16s %14s %14s %8s\n", "burst", "bytes", "sliced stall ms", "one-go stall ms",
                "sliced total ms", "one-go total ms", "ratio");
    for (const auto& b : bursts) {
        std::vector<double> stall[2], total[2];
        for (int round = 0; round < rounds; ++round) {
            for (const bool sliced : {round % 2 == 0, round % 2 != 0}) {
                const Figures f = Run(b.burst, sliced);
                stall[sliced].push_back(f.maxStallMs);
                total[sliced].push_back(f.totalMs);
            }
        }
        const double slicedTotal = Median(total[1]), oneGoTotal = Median(total[0]);
        std::printf("%-8s %9lld %16.1f %16.1f %14.1f %14.1f %8.3f\n", b.name, static_cast<long long>(b.burst.size()),
                    Median(stall[1]), Median(stall[0]), slicedTotal, oneGoTotal, slicedTotal / oneGoTotal);
    }
    return 0;
}
