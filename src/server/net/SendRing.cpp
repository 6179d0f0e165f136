#include "server/net/SendRing.h"

#include <algorithm>
#include <climits>

#if DV_HAVE_URING
#include <liburing.h>
#endif

namespace dv {

#if DV_HAVE_URING

namespace {
constexpr unsigned kEntries = 256;
// A submitted send whose answer never came.
constexpr long kUnanswered = LONG_MIN;
} // namespace

struct SendRing::Ring {
    io_uring ring{};
};

SendRing::SendRing(Use use)
{
    if (use == Use::Never)
        return;
    auto ring = std::make_unique<Ring>();
    if (io_uring_queue_init(kEntries, &ring->ring, 0) != 0)
        return;
    // A ring too old for sendmsg would answer every send with an error.
    io_uring_probe* probe = io_uring_get_probe_ring(&ring->ring);
    const bool sends = probe && io_uring_opcode_supported(probe, IORING_OP_SENDMSG);
    if (probe)
        io_uring_free_probe(probe);
    if (sends)
        m_ring = std::move(ring);
    else
        io_uring_queue_exit(&ring->ring);
}

SendRing::~SendRing()
{
    if (m_ring)
        io_uring_queue_exit(&m_ring->ring);
}

void SendRing::sendEach(std::span<Send> sends)
{
    for (Send& send : sends)
        send.result = -EAGAIN;
    for (std::size_t first = 0; m_ring && first < sends.size();) {
        io_uring* ring = &m_ring->ring;
        const auto count = unsigned(std::min<std::size_t>(sends.size() - first, kEntries));
        unsigned prepared = 0;
        // The ring is empty between batches: an entry is free for each.
        for (io_uring_sqe* entry = nullptr; prepared < count && (entry = io_uring_get_sqe(ring)); ++prepared) {
            Send& send = sends[first + prepared];
            // MSG_DONTWAIT: a full socket answers -EAGAIN at once instead of
            // being waited on inside the ring.
            io_uring_prep_sendmsg(entry, send.descriptor, &send.message, MSG_NOSIGNAL | MSG_DONTWAIT);
            io_uring_sqe_set_data64(entry, first + prepared);
        }
        ++m_calls;
        // The kernel takes entries in order: the first `submitted` went in.
        const int submitted = io_uring_submit_and_wait(ring, prepared);
        const unsigned taken = submitted > 0 ? unsigned(submitted) : 0;
        m_sent += taken;
        const bool answered = collect(sends, first, taken);
        if (!answered || taken < count) {
            // What was not taken stays -EAGAIN and goes one by one; entries
            // left in the ring go with it.
            io_uring_queue_exit(ring);
            m_ring.reset();
            return;
        }
        first += count;
    }
}

bool SendRing::collect(std::span<Send> sends, std::size_t first, unsigned count)
{
    io_uring* ring = &m_ring->ring;
    for (unsigned i = 0; i < count; ++i)
        sends[first + i].result = kUnanswered;
    bool ok = true;
    for (unsigned seen = 0; seen < count; ++seen) {
        io_uring_cqe* answer = nullptr;
        int error = 0;
        while ((error = io_uring_wait_cqe(ring, &answer)) == -EINTR) {
        }
        if (error != 0) {
            ok = false;
            break;
        }
        const std::uint64_t index = io_uring_cqe_get_data64(answer);
        if (index >= first && index < first + count)
            sends[index].result = answer->res;
        io_uring_cqe_seen(ring, answer);
    }
    // A send that may or may not have gone leaves its connection's stream
    // unknown: it is reported broken rather than sent twice.
    for (unsigned i = 0; i < count; ++i) {
        if (sends[first + i].result == kUnanswered)
            sends[first + i].result = -EIO;
    }
    return ok;
}

#else

struct SendRing::Ring {};

SendRing::SendRing(Use) {}

SendRing::~SendRing() = default;

void SendRing::sendEach(std::span<Send> sends)
{
    for (Send& send : sends)
        send.result = -EAGAIN;
}

#endif

} // namespace dv
