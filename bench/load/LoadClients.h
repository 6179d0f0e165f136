#pragma once
// A pool of client connections to one server, on one thread: non-blocking
// sockets, one epoll set. Each connection logs in as the real client does
// (greeting, "USER", "PASS", "ULISTREQ") and answers "PING" at any time;
// frames that arrive after its "ULISTEND" go to onFrame.

#include "RawWire.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dv::bench {

using Clock = std::chrono::steady_clock;
inline Clock::duration Seconds(double s)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}
inline double Elapsed(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Client {
    enum class Phase { Connecting, Greeting, User, Password, UserList, Ready };
    int fd = -1;
    Phase phase = Phase::Connecting;
    long long id = 0;
    RawReader input;
    std::string out;
    std::size_t sentUpTo = 0;
    bool watchingWrite = true;

    std::size_t unsent() const { return out.size() - sentUpTo; }
};

class LoadClients {
public:
    // Opens every connection at once to 127.0.0.1:port; connection i comes
    // from sources[i] when that is given (another loopback address, say).
    LoadClients(int port, int count, const std::vector<std::string>& sources = {});
    ~LoadClients();
    LoadClients(const LoadClients&) = delete;
    LoadClients& operator=(const LoadClients&) = delete;

    // Runs events until every connection has its "ULISTEND" (true), one
    // fails, or the time is up.
    bool loginAll(Clock::duration timeout);
    // Waits up to timeoutMs for events and handles what has arrived.
    void pump(int timeoutMs);
    // Appends bytes to a connection's output and sends what the kernel takes.
    void queue(int index, std::string_view bytes);
    // Appends without sending; flush() sends what the kernel takes.
    void append(int index, std::string_view bytes) { at(index).out.append(bytes); }
    void flush(int index);
    // An extra descriptor in the same epoll set (a timer), with its handler.
    void watchExtra(int fd, std::function<void()> onReady);

    Client& at(int index) { return m_clients[std::size_t(index)]; }
    int size() const { return int(m_clients.size()); }
    // Why the run cannot go on (a refused or closed connection); empty while fine.
    const std::string& failure() const { return m_failure; }
    long long pingsAnswered() const { return m_pings; }

    std::function<void(int index, const RawFrame& frame)> onFrame;

private:
    void fail(int index, const std::string& why);
    void receive(int index);
    void handle(int index, const RawFrame& frame);
    void watchWrite(int index, bool on);

    int m_epoll = -1;
    std::vector<Client> m_clients;
    int m_ready = 0;
    long long m_pings = 0;
    std::string m_failure;
    int m_extraFd = -1;
    std::function<void()> m_onExtra;
    // The frames of the login, built once from the message catalogue.
    std::vector<char> m_scratch = std::vector<char>(256 * 1024);
    std::string m_greeting, m_password, m_userListRequest, m_pong;
};

} // namespace dv::bench
