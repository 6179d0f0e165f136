#pragma once
// Hands many sockets their bytes in one system call (io_uring), where the
// system offers it. A round of the event loop that relays a frame to forty
// players then enters the kernel once instead of forty times, and no player's
// wake-up can pre-empt the server half way through the round.

#include <sys/socket.h>

#include <QtGlobal>

#include <cerrno>
#include <memory>
#include <span>

namespace dv {

class SendRing {
public:
    struct Send {
        int descriptor = -1;
        msghdr message{};
        // Bytes the kernel took, or -errno. -EAGAIN: nothing went (the socket
        // is full, or the ring could not take the send).
        long result = -EAGAIN;
    };
    enum class Use { IfOffered, Never };

    explicit SendRing(Use use = Use::IfOffered);
    ~SendRing();
    SendRing(const SendRing&) = delete;
    SendRing& operator=(const SendRing&) = delete;

    // False where the system refuses a ring (an old kernel, a sandbox that
    // forbids it) or after the ring failed: callers send one by one then.
    bool ready() const { return m_ring != nullptr; }
    // Every send without waiting; sets each result.
    void sendEach(std::span<Send> sends);
    // System calls made, and the sends they made.
    qint64 calls() const { return m_calls; }
    qint64 sent() const { return m_sent; }

private:
    struct Ring;
    // Takes `count` answers of the batch starting at `first`.
    bool collect(std::span<Send> sends, std::size_t first, unsigned count);

    std::unique_ptr<Ring> m_ring;
    qint64 m_calls = 0;
    qint64 m_sent = 0;
};

} // namespace dv
