/*
 * Drives a pool of non-blocking loopback clients from one epoll set, each tagged with its index.
 * The constructor starts every connect. In pump(), the first writable event after connect checks
 * SO_ERROR and queues the greeting. receive() passes bytes through the shared scratch buffer into
 * the client's RawReader. handle() advances the login phases until ULISTEND, after which frames go
 * to onFrame. Any error closes that socket and keeps the first failure message, which ends the
 * callers' loops.
 */
#include "LoadClients.h"

#include "shared/Messages.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace dv::bench {

namespace {
// Tag for the extra descriptor; client tags are non-negative int indices, so the all-ones value
// cannot collide with one.
constexpr std::uint64_t kExtraTag = ~std::uint64_t(0);

std::string Bytes(const QByteArray& frame)
{
    return frame.toStdString();
}
std::string_view Word(const msg::MessageSpec& spec)
{
    return spec.word;
}
} // namespace

LoadClients::LoadClients(int port, int count, const std::vector<std::string>& sources)
    : m_greeting(Bytes(msg::Build(msg::c2s::Greeting, {VersionText()}))),
      m_password(Bytes(msg::Build(msg::c2s::Pass, {msg::c2s::kNoPassword}))),
      m_userListRequest(Bytes(msg::Build(msg::c2s::UListReq))), m_pong(Bytes(msg::Build(msg::c2s::Pong)))
{
    // Writing to a socket the peer has closed would otherwise end the process; send() also passes
    // MSG_NOSIGNAL.
    std::signal(SIGPIPE, SIG_IGN);
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_clients.resize(std::size_t(count));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    for (int i = 0; i < count; ++i) {
        Client& c = at(i);
        c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Binding before connect fixes the source address, so connection i comes from sources[i];
        // a missing or empty entry leaves the choice to the kernel.
        if (std::size_t(i) < sources.size() && !sources[std::size_t(i)].empty()) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            if (inet_pton(AF_INET, sources[std::size_t(i)].c_str(), &from.sin_addr) != 1 ||
                bind(c.fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
                fail(i, "bind to " + sources[std::size_t(i)] + ": " + std::strerror(errno));
        }
        // A non-blocking connect normally returns EINPROGRESS; its outcome is read from SO_ERROR
        // when pump() first sees the socket writable.
        if (connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)
            fail(i, std::string("connect: ") + std::strerror(errno));
        EpollWatch(m_epoll, EPOLL_CTL_ADD, c.fd, true, std::uint64_t(i));
    }
}

LoadClients::~LoadClients()
{
    for (Client& c : m_clients)
        close(c.fd);
    close(m_epoll);
}

bool LoadClients::loginAll(Clock::duration timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (m_ready < size() && m_failure.empty() && Clock::now() < deadline)
        pump(50);
    if (m_ready < size() && m_failure.empty())
        m_failure = std::to_string(size() - m_ready) + " connections not logged in before the deadline";
    return m_failure.empty();
}

void LoadClients::pump(int timeoutMs)
{
    epoll_event events[512];
    const int count = epoll_wait(m_epoll, events, 512, timeoutMs);
    for (int i = 0; i < count; ++i) {
        if (events[i].data.u64 == kExtraTag) {
            m_onExtra();
            continue;
        }
        const int index = int(events[i].data.u64);
        Client& c = at(index);
        // A client closed by fail() earlier in this batch may still have an event queued; its fd
        // is -1, so the event is skipped.
        if (c.fd < 0)
            continue;
        if (events[i].events & EPOLLOUT) {
            if (c.phase == Client::Phase::Connecting) {
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                if (error != 0) {
                    fail(index, std::string("connect: ") + std::strerror(error));
                    continue;
                }
                c.phase = Client::Phase::Greeting;
                c.out.append(m_greeting);
            }
            flush(index);
        }
        // The fd is checked again because flush() may have failed and closed it; hang-up and error
        // go through receive() so that recv reports them.
        if (c.fd >= 0 && (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
            receive(index);
    }
}

void LoadClients::queue(int index, std::string_view bytes)
{
    at(index).out.append(bytes);
    flush(index);
}

void LoadClients::watchExtra(int fd, std::function<void()> onReady)
{
    m_extraFd = fd;
    m_onExtra = std::move(onReady);
    EpollWatch(m_epoll, EPOLL_CTL_ADD, fd, false, kExtraTag);
}

void LoadClients::fail(int index, const std::string& why)
{
    if (m_failure.empty())
        m_failure = "connection " + std::to_string(index) + ": " + why;
    Client& c = at(index);
    if (c.fd >= 0) {
        close(c.fd);
        c.fd = -1;
    }
}

void LoadClients::flush(int index)
{
    Client& c = at(index);
    // Nothing is sent before the connect completes; bytes appended meanwhile wait in out until the
    // first EPOLLOUT.
    if (c.fd < 0 || c.phase == Client::Phase::Connecting)
        return;
    if (c.unsent() > 0) {
        // One send per call. A partial send only advances sentUpTo, and out is cleared once all of
        // it is sent, so the offsets stay valid.
        const ssize_t sent = send(c.fd, c.out.data() + c.sentUpTo, c.unsent(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return fail(index, std::string("send: ") + std::strerror(errno));
        if (sent > 0)
            c.sentUpTo += std::size_t(sent);
        if (c.unsent() == 0) {
            c.out.clear();
            c.sentUpTo = 0;
        }
    }
    // Write interest follows whether bytes remain, so an idle client is not woken by constant
    // writable events.
    watchWrite(index, c.unsent() > 0);
}

void LoadClients::watchWrite(int index, bool on)
{
    Client& c = at(index);
    if (c.watchingWrite == on)
        return;
    c.watchingWrite = on;
    EpollWatch(m_epoll, EPOLL_CTL_MOD, c.fd, on, std::uint64_t(index));
}

void LoadClients::receive(int index)
{
    Client& c = at(index);
    // One recv per readiness event. The watch has no EPOLLET, so it is level-triggered and bytes
    // still queued raise another event.
    const ssize_t got = recv(c.fd, m_scratch.data(), m_scratch.size(), 0);
    if (got == 0)
        return fail(index, "closed by the server");
    if (got < 0) {
        if (errno != EAGAIN && errno != EINTR)
            fail(index, std::string("recv: ") + std::strerror(errno));
        return;
    }
    c.input.append(std::string_view(m_scratch.data(), std::size_t(got)));
    // Stops as soon as a handler fails the connection (fd becomes -1), so no further frames of a
    // closed client are answered.
    while (c.fd >= 0) {
        const auto frame = c.input.next();
        if (!frame)
            break;
        handle(index, CutFrame(*frame));
    }
}

void LoadClients::handle(int index, const RawFrame& frame)
{
    Client& c = at(index);
    using Phase = Client::Phase;
    // PING is answered before the phase switch, so a ping that arrives during login still gets its
    // pong.
    if (frame.command == Word(msg::s2c::Ping)) {
        ++m_pings;
        return queue(index, m_pong);
    }
    switch (c.phase) {
    case Phase::Ready:
        if (onFrame)
            onFrame(index, frame);
        return;
    case Phase::Greeting:
        if (frame.command == Word(msg::s2c::OldVersion))
            return fail(index, "refused as an old version");
        if (frame.command == kServerGreeting) {
            c.phase = Phase::User;
            const QByteArray nickname = "load" + QByteArray::number(index);
            return queue(
                index, Bytes(msg::Build(msg::c2s::User, {nickname, "0", "30", "Male", "Loopback", "", ""})));
        }
        return;
    case Phase::User:
        if (frame.command == Word(msg::s2c::UserOk)) {
            // The USEROK data starts with the id the server assigned; ReadNumber takes its leading
            // digits, and the scenarios use it to recognise senders.
            c.id = ReadNumber(frame.data);
            c.phase = Phase::Password;
            queue(index, m_password);
        }
        return;
    case Phase::Password:
        if (frame.command == Word(msg::s2c::PassOk)) {
            c.phase = Phase::UserList;
            queue(index, m_userListRequest);
        }
        return;
    case Phase::UserList:
        if (frame.command == Word(msg::s2c::UListEnd)) {
            c.phase = Phase::Ready;
            ++m_ready;
        }
        return;
    case Phase::Connecting:
        return;
    }
}

} // namespace dv::bench
