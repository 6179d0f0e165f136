// The reference relay: the least a server of Doodlevox's shape has to do, as
// fast as it can be done on this machine. One thread, non-blocking sockets,
// epoll. It speaks the login (greeting, "USER", "PASS", "ULISTREQ") and the
// relay of the fourteen drawing codes, and it keeps the server's rules that
// cost time: every byte is scanned, every frame is cut and built, a broadcast
// builds its frame once and hands it to each receiver with its own send call,
// and output a receiver cannot take yet is held (up to a bound) rather than
// merged into later frames.
//
//   dv_reference_relay [PORT] [--nagle]
//                                 PORT 0 (the default) picks a free one;
//                                 the chosen port is printed on stdout.
//                                 --nagle leaves Nagle's algorithm on, so the
//                                 kernel may merge the small sends into
//                                 fewer segments (the relay a newcomer would
//                                 write first); without it TCP_NODELAY is set,
//                                 as the server does.

#include "RawWire.h"

#include "shared/Constants.h"
#include "shared/Drawing.h"
#include "shared/Messages.h"
#include "shared/Version.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using dv::bench::JoinFields;
using dv::bench::RawReader;

// Runs a single-threaded epoll relay. Each accepted socket gets a Connection in the lowest free
// slot. Readable data is cut into frames and passed through a login state machine, and drawing
// frames are relayed. Every outgoing frame goes through write, which sends at once or queues
// behind the connection's backlog until EPOLLOUT drains it. Any send or protocol failure calls
// close, which empties the slot and broadcasts a part notice, possibly closing more slots in turn.
// For this reason every step re-checks alive before touching a slot again.
constexpr int kLoggedIn = 9999;
// The login state runs 0, then 1 after the greeting, then 2 after USER, then kLoggedIn after PASS;
// kRefused matches none of these, so any later login or drawing frame closes the connection.
constexpr int kRefused = 10000;
constexpr std::size_t kReadChunk = 64 * 1024;
// Applied after all complete frames are drained: leftover bytes without a terminator beyond this
// close the connection.
constexpr std::size_t kMaxUnterminated = 64 * 1024;
// Cap on a connection's queued output; a frame that would push the backlog past it closes the
// connection instead.
constexpr std::size_t kMaxUnsent = 1024 * 1024;
// IDs only grow and are never reused, even when a slot is.
constexpr int kFirstId = 100000;
// Number of user entries packed into one ULIST frame.
constexpr int kGroupsPerUList = 10;

std::string_view Word(const dv::msg::MessageSpec& spec)
{
    return spec.word;
}

// Nicknames go out cut to 20.
std::string_view Cut(std::string_view nickname)
{
    // A shorter nickname is returned whole.
    return nickname.substr(0, 20);
}

struct Connection {
    int fd = -1;
    int id = 0;
    int state = 0;
    std::string nickname;
    // Sent in the join and list entries until USER supplies the second field.
    std::string away = "0";
    RawReader input;
    std::string unsent; // what the kernel could not take yet
    // Mirrors whether EPOLLOUT is registered, so rewatch can skip redundant epoll_ctl calls.
    bool wantsWrite = false;
};

class Relay {
public:
    Relay(int listener, bool nagle) : m_listener(listener), m_nagle(nagle)
    {
        m_epoll = epoll_create1(0);
        // The listener is tagged 0, which run decodes as slot -1.
        dv::bench::EpollWatch(m_epoll, EPOLL_CTL_ADD, m_listener, false, Tag(-1));
    }

    [[noreturn]] void run()
    {
        epoll_event events[256];
        for (;;) {
            const int count = epoll_wait(m_epoll, events, 256, -1);
            for (int i = 0; i < count; ++i) {
                // Undoes Tag's +1: tag 0 gives -1 (listener), and tag 3 gives slot 2.
                const int slot = static_cast<int>(events[i].data.u64) - 1;
                if (slot < 0) {
                    acceptAll();
                    continue;
                }
                // An earlier event in this batch may have closed the slot through a broadcast that
                // failed to send.
                if (!alive(slot))
                    continue;
                if (events[i].events & EPOLLOUT)
                    flush(slot);
                // Draining output can close the slot, so it is checked again before reading.
                if (alive(slot) && (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
                    receive(slot);
            }
        }
    }

private:
    // Slot -1 is the listener.
    static std::uint64_t Tag(int slot) { return static_cast<std::uint64_t>(slot) + 1; }
    bool alive(int slot) const { return slot < int(m_slots.size()) && m_slots[std::size_t(slot)]; }
    Connection& at(int slot) { return *m_slots[std::size_t(slot)]; }

    void rewatch(int slot, bool wantsWrite)
    {
        Connection& c = at(slot);
        if (c.wantsWrite == wantsWrite)
            return;
        c.wantsWrite = wantsWrite;
        dv::bench::EpollWatch(m_epoll, EPOLL_CTL_MOD, c.fd, wantsWrite, Tag(slot));
    }

    void acceptAll()
    {
        for (;;) {
            // Accepts until accept4 fails, which empties the backlog on one listener event.
            const int fd = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            const int noDelay = m_nagle ? 0 : 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
            int slot = 0;
            // Reuses the lowest empty slot: with slots [A, empty, B] the newcomer takes slot 1;
            // otherwise the vector grows.
            while (slot < int(m_slots.size()) && m_slots[std::size_t(slot)])
                ++slot;
            if (slot == int(m_slots.size()))
                m_slots.emplace_back();
            m_slots[std::size_t(slot)] = std::make_unique<Connection>();
            Connection& c = at(slot);
            c.fd = fd;
            c.id = m_nextId++;
            dv::bench::EpollWatch(m_epoll, EPOLL_CTL_ADD, fd, false, Tag(slot));
        }
    }

    void receive(int slot)
    {
        Connection& c = at(slot);
        const ssize_t got = recv(c.fd, m_scratch.data(), m_scratch.size(), 0);
        if (got <= 0) {
            // A would-block or interrupted read leaves the connection open; end of stream or any
            // other error closes it.
            if (got == 0 || (errno != EAGAIN && errno != EINTR))
                close(slot);
            return;
        }
        c.input.append(std::string_view(m_scratch.data(), std::size_t(got)));
        // handle may close this slot, so the loop re-checks alive and re-fetches the connection
        // instead of keeping a reference.
        while (alive(slot)) {
            const auto frame = at(slot).input.next();
            if (!frame)
                break;
            handle(slot, *frame);
        }
        if (alive(slot) && at(slot).input.pending() > kMaxUnterminated)
            close(slot);
    }

    void handle(int slot, std::string_view text)
    {
        namespace c2s = dv::msg::c2s;
        namespace s2c = dv::msg::s2c;
        const dv::bench::RawFrame frame = dv::bench::CutFrame(text);
        Connection& c = at(slot);
        // Drawing codes are matched before the login words; a drawing before login closes the
        // connection, and blank drawing data is dropped.
        if (const auto code =
                dv::FindDrawCode(QByteArrayView(frame.command.data(), qsizetype(frame.command.size())))) {
            if (c.state != kLoggedIn)
                return close(slot);
            if (!dv::IsBlankData(QByteArrayView(frame.data.data(), qsizetype(frame.data.size()))))
                relayDrawing(slot, *code, frame);
            return;
        }
        if (frame.command == dv::kClientGreeting) {
            if (c.state != 0)
                return close(slot);
            // An old client is told the minimum version and left in kRefused rather than closed.
            if (dv::bench::ReadNumber(frame.data) >= dv::kMinClientVersion) {
                c.state = 1;
                sendFrame(slot, Word(s2c::Greeting), dv::ShortVersionText().toStdString());
            } else {
                c.state = kRefused;
                sendFrame(slot, Word(s2c::OldVersion), std::to_string(dv::kMinClientVersion));
            }
        } else if (frame.command == Word(c2s::User)) {
            if (c.state != 1)
                return close(slot);
            c.state = 2;
            // The nickname is the first field of USER, and the away value is the second.
            c.nickname = dv::bench::Head(frame.data);
            c.away = dv::bench::Head(dv::bench::Tail(frame.data));
            sendFrame(slot, Word(s2c::UserOk), std::to_string(c.id));
        } else if (frame.command == Word(c2s::Pass)) {
            if (c.state != 2)
                return close(slot);
            c.state = kLoggedIn;
            // The join frame goes to every other logged-in slot; the newcomer is excluded by slot
            // because its state is already kLoggedIn.
            const std::string join = JoinFields({std::to_string(c.id), Cut(c.nickname), c.away});
            sendFrame(slot, Word(s2c::PassOk), JoinFields({"Welcome", "Reference", "-", "1", "10"}));
            broadcast(Word(s2c::Join), join, slot);
        } else if (frame.command == Word(c2s::UListReq)) {
            if (c.state != kLoggedIn)
                return close(slot);
            sendUserList(slot);
        }
        // "PONG", "NOP" and everything else: nothing to do.
    }

    void relayDrawing(int slot, dv::DrawCode code, const dv::bench::RawFrame& frame)
    {
        const std::string id = std::to_string(at(slot).id);
        switch (code) {
        // Clear goes to everyone, the sender included, with "-" as data.
        case dv::DrawCode::CL:
            return broadcast(frame.command, "-", -1);
        case dv::DrawCode::CU:
        case dv::DrawCode::UN:
            // These carry only the sender's ID and a "-" field.
            return broadcast(frame.command, id + "\x03-", slot);
        default:
            std::string data;
            data.reserve(id.size() + 1 + frame.data.size());
            // Other codes get the sender's ID as a new first field: ID 100003 with data "1\x032"
            // becomes "100003\x031\x032".
            data.append(id).append(1, '\x03').append(frame.data);
            return broadcast(frame.command, data, slot);
        }
    }

    void sendUserList(int slot)
    {
        // The list includes the requester. For example, 23 logged-in users give ULIST frames of
        // 10, 10 and 3 entries, then ULISTEND; with none, only ULISTEND is sent.
        std::string data;
        int groups = 0;
        for (int other = 0; other < int(m_slots.size()); ++other) {
            if (!alive(other) || at(other).state != kLoggedIn)
                continue;
            const Connection& c = at(other);
            data.append(JoinFields({std::to_string(c.id), Cut(c.nickname), c.away, "0"}));
            data.append(1, dv::kFieldSeparator);
            if (++groups == kGroupsPerUList) {
                // Drops the separator after the group's last entry.
                data.pop_back();
                sendFrame(slot, Word(dv::msg::s2c::UList), data);
                data.clear();
                groups = 0;
            }
        }
        if (groups > 0) {
            data.pop_back();
            sendFrame(slot, Word(dv::msg::s2c::UList), data);
        }
        sendFrame(slot, Word(dv::msg::s2c::UListEnd), "");
    }

    void sendFrame(int slot, std::string_view command, std::string_view data)
    {
        // This buffer is shared: write either sends it or copies what is left into unsent before
        // returning, so the next call may overwrite it.
        m_frame.clear();
        dv::bench::AppendFrame(m_frame, command, data);
        write(slot, m_frame);
    }

    // One frame, built once, to every logged-in slot but one (-1: to all).
    void broadcast(std::string_view command, std::string_view data, int except)
    {
        // A local buffer, because a failed write calls close, which broadcasts again; the outer
        // loop's frame must survive that nested call.
        std::string frame;
        dv::bench::AppendFrame(frame, command, data);
        // Slots emptied during the loop fail alive; close never shrinks the vector.
        for (int slot = 0; slot < int(m_slots.size()); ++slot) {
            if (slot != except && alive(slot) && at(slot).state == kLoggedIn)
                write(slot, frame);
        }
    }

    // One send call per frame; what the kernel does not take waits, in order.
    void write(int slot, std::string_view frame)
    {
        if (!alive(slot)) // closed by an earlier failed send of this handler
            return;
        Connection& c = at(slot);
        // A backlog means the new frame must queue behind it, or frames would reach the peer out
        // of order.
        if (!c.unsent.empty()) {
            if (c.unsent.size() + frame.size() > kMaxUnsent)
                return close(slot);
            c.unsent.append(frame);
            return;
        }
        const ssize_t sent = send(c.fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return close(slot);
        // Would-block and interrupted sends count as zero bytes taken.
        const std::size_t taken = sent < 0 ? 0 : std::size_t(sent);
        if (taken < frame.size()) {
            // For example, a 100-byte frame of which 60 are taken leaves 40 queued and turns on
            // EPOLLOUT.
            c.unsent.assign(frame.substr(taken));
            rewatch(slot, true);
        }
    }

    void flush(int slot)
    {
        Connection& c = at(slot);
        // Tries to send the whole backlog in one call.
        const ssize_t sent = send(c.fd, c.unsent.data(), c.unsent.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno != EAGAIN && errno != EINTR)
                close(slot);
            return;
        }
        // Keeps whatever the kernel did not take; EPOLLOUT is dropped only once the backlog is
        // empty.
        c.unsent.erase(0, std::size_t(sent));
        if (c.unsent.empty())
            rewatch(slot, false);
    }

    void close(int slot)
    {
        // Emptying the slot first makes alive false, so the part broadcast and any nested close
        // skip it; the Connection is freed on return.
        std::unique_ptr<Connection> gone = std::move(m_slots[std::size_t(slot)]);
        ::close(gone->fd); // also takes it out of the epoll set
        // Sent to logged-in peers even when the closed connection never logged in.
        broadcast(Word(dv::msg::s2c::Part), std::to_string(gone->id) + "\x03Server closed connection", slot);
    }

    int m_listener;
    bool m_nagle;
    int m_epoll = -1;
    int m_nextId = kFirstId;
    std::vector<std::unique_ptr<Connection>> m_slots;
    std::string m_frame;
    std::vector<char> m_scratch = std::vector<char>(kReadChunk);
};

int Listen(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Binds to loopback only.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0) {
        std::perror("dv_reference_relay: listen");
        // A failed bind or listen ends the program.
        std::exit(1);
    }
    socklen_t length = sizeof address;
    // Reads back the port the kernel picked when port 0 was asked for.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    std::printf("listening %u\n", unsigned(ntohs(address.sin_port)));
    std::fflush(stdout);
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    // A peer vanishing mid-send would otherwise kill the process; the sends also pass
    // MSG_NOSIGNAL.
    std::signal(SIGPIPE, SIG_IGN);
    long port = 0;
    bool nagle = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--nagle")
            nagle = true;
        else
            port = std::strtol(argv[i], nullptr, 10);
    }
    // The cast keeps the low 16 bits, so 70000 becomes 4464.
    Relay relay(Listen(static_cast<std::uint16_t>(port)), nagle);
    relay.run();
}
