// What one core can do at best with the fan-out's bytes, the yardstick for the
// server's fan-out rate: the frames a receiver gets in the fan-out scenario
// ("FH" with the artist's id in front and a sequence number), in bursts as
// the server relays them, copied into 40 buffers with memcpy, and written
// with writev() to 40 loopback sockets whose other ends a second thread
// drains. items_per_second is frames from the artist per second (each one
// reaching all 40).

#include "shared/Frame.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kReceivers = 40;

// A burst of relayed frames, as one read of the artist's socket makes them.
QByteArray RelayedBurst(int frames)
{
    QByteArray burst;
    for (int i = 0; i < frames; ++i)
        burst += dv::BuildFrame("FH", "100000\x03" + QByteArray::number(50000 + i) + "\x03"
                                                                                     "0\x03"
                                                                                     "17\x03"
                                                                                     "23");
    return burst;
}

void BM_CeilingMemcpyTo40(benchmark::State& state)
{
    const int frames = int(state.range(0));
    const QByteArray burst = RelayedBurst(frames);
    std::vector<std::vector<char>> buffers(kReceivers, std::vector<char>(std::size_t(burst.size())));
    for ([[maybe_unused]] auto _ : state) {
        for (std::vector<char>& buffer : buffers)
            std::memcpy(buffer.data(), burst.constData(), std::size_t(burst.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * burst.size() * kReceivers);
}
BENCHMARK(BM_CeilingMemcpyTo40)->Arg(16)->Arg(256);

// 40 connected loopback pairs; a thread reads the far ends as fast as it can.
class LoopbackPairs {
public:
    LoopbackPairs()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener, kReceivers) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback listener");
        m_epoll = ::epoll_create1(0);
        for (int i = 0; i < kReceivers; ++i) {
            const int far = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            // A non-blocking connect to loopback is under way once it says EINPROGRESS.
            if (::connect(far, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)
                throw std::runtime_error("loopback connect failed");
            const int near = ::accept(listener, nullptr, nullptr);
            const int one = 1;
            ::setsockopt(near, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            senders.push_back(near);
            m_receiving.push_back(far);
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = far;
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, far, &event);
        }
        ::close(listener);
        m_reader = std::thread([this] { drain(); });
    }
    ~LoopbackPairs()
    {
        m_stop = true;
        m_reader.join();
        for (const int fd : senders)
            ::close(fd);
        for (const int fd : m_receiving)
            ::close(fd);
        ::close(m_epoll);
    }
    LoopbackPairs(const LoopbackPairs&) = delete;
    LoopbackPairs& operator=(const LoopbackPairs&) = delete;

    std::vector<int> senders; // the sending ends

private:
    void drain()
    {
        std::vector<char> scratch(1 << 16);
        epoll_event events[kReceivers];
        while (!m_stop) {
            const int ready = ::epoll_wait(m_epoll, events, kReceivers, 50);
            for (int i = 0; i < ready; ++i) {
                while (::recv(events[i].data.fd, scratch.data(), scratch.size(), 0) > 0) {
                }
            }
        }
    }

    std::vector<int> m_receiving;
    int m_epoll = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

// Writes all of it, waiting for room when the kernel is full.
void WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        iovec vector{const_cast<char*>(bytes.constData() + done), std::size_t(bytes.size() - done)};
        const ssize_t n = ::writev(fd, &vector, 1);
        if (n > 0) {
            done += n;
            continue;
        }
        pollfd waiting{fd, POLLOUT, 0};
        ::poll(&waiting, 1, 100);
    }
}

void BM_CeilingWritevTo40Sockets(benchmark::State& state)
{
    const int frames = int(state.range(0));
    const QByteArray burst = RelayedBurst(frames);
    LoopbackPairs pairs;
    for ([[maybe_unused]] auto _ : state) {
        for (const int fd : pairs.senders)
            WriteAll(fd, burst);
    }
    state.SetItemsProcessed(state.iterations() * frames);
    state.SetBytesProcessed(state.iterations() * burst.size() * kReceivers);
}
BENCHMARK(BM_CeilingWritevTo40Sockets)->Arg(16)->Arg(256)->UseRealTime();

} // namespace
