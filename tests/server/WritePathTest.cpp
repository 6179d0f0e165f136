// The server's output queues, with outlets that record what they are handed,
// and with outlets over real sockets that take bytes straight.

#include "server/net/WritePath.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

using namespace dv;

namespace {

// Stands in for a connection's transport. Each send() call is kept as its own list of pieces, so
// tests can tell one gathered call from several, and it answers with whatever failure is set.
class RecordingOutlet final : public Outlet {
public:
    std::optional<SocketError> send(std::span<const QByteArrayView> pieces) override
    {
        std::vector<std::string>& call = sends.emplace_back();
        for (const QByteArrayView piece : pieces)
            call.push_back(piece.toByteArray().toStdString());
        return failure;
    }
    // held is reported as bytes the outlet still keeps; the bound test shows these count toward
    // kMaxUnsentOutput alongside queued bytes.
    qint64 waiting() const override { return held; }
    // Everything it was handed, in order.
    std::string bytes() const
    {
        std::string all;
        for (const auto& call : sends) {
            for (const std::string& piece : call)
                all += piece;
        }
        return all;
    }

    std::vector<std::vector<std::string>> sends; // the pieces of each call
    std::optional<SocketError> failure;
    qint64 held = 0;
};

// Slots 1 to 3 each get an outlet from the map. std::map nodes do not move, so the pointers handed
// to attach() stay valid as more outlets are created.
struct Fixture {
    Fixture()
    {
        for (int slot = 1; slot <= 3; ++slot)
            path.attach(slot, &outlets[slot]);
        path.onFailed = [this](int slot, const SocketError& error) { failures.push_back({slot, error}); };
    }
    std::vector<FailedWrite> toEach(std::vector<int> receivers, QByteArrayView frame)
    {
        return path.writeToEach(receivers, frame);
    }

    WritePath path;
    std::map<int, RecordingOutlet> outlets;
    std::vector<FailedWrite> failures;
};

TEST(WritePath, HoldsOutputUntilThePassThenSendsEachQueueOnceInOrderWithSharedFramesGathered)
{
    Fixture f;
    EXPECT_FALSE(f.path.write(2, "own2 "));
    EXPECT_TRUE(f.toEach({1, 2}, "F1 ").empty());
    EXPECT_TRUE(f.toEach({1, 2}, "F2 ").empty());
    EXPECT_FALSE(f.path.write(1, "own1 "));
    EXPECT_TRUE(f.toEach({2, 1}, "F3 ").empty());
    EXPECT_TRUE(f.toEach({1}, "F4").empty());
    EXPECT_TRUE(f.outlets[1].sends.empty());
    // A shared frame counts once per receiver: 5 for own2, 5 for own1, 3 bytes each for F1, F2 and
    // F3 to two slots, and 2 for F4, 30 in all. Nothing is sent before flush().
    EXPECT_EQ(f.path.queuedBytes(), 5 + 5 + 3 * 6 + 2);

    f.path.flush();
    EXPECT_EQ(f.path.queuedBytes(), 0);
    // One call per connection; consecutive shared frames are one piece.
    EXPECT_EQ(f.outlets[1].sends,
              (std::vector<std::vector<std::string>>{{"F1 F2 ", "own1 ", "F3 F4"}}));
    // Slot 2 got own2 first because it was written first. F3 joins F1 F2 here since nothing of
    // slot 2's own came between them, while on slot 1 own1 splits the shared frames into two
    // pieces.
    EXPECT_EQ(f.outlets[2].sends, (std::vector<std::vector<std::string>>{{"own2 ", "F1 F2 F3 "}}));
    EXPECT_TRUE(f.outlets[3].sends.empty());
    // A second flush with empty queues makes no call.
    f.path.flush();
    EXPECT_EQ(f.outlets[1].sends.size(), 1u);

    // The next round starts from empty queues.
    EXPECT_TRUE(f.toEach({3, 1}, "G").empty());
    f.path.flush();
    EXPECT_EQ(f.outlets[1].bytes(), "F1 F2 own1 F3 F4G");
    EXPECT_EQ(f.outlets[3].bytes(), "G");
    EXPECT_TRUE(f.failures.empty());
}

TEST(WritePath, AFullQueueGoesOutAtOnceAndUnsentOutputIsBounded)
{
    struct Case {
        const char* name;
        qint64 heldByOutlet;
        qint64 queued;
        qint64 adding;
        bool accepted;
        int sendsAtOnce;
    };
    // The rows walk each edge. 100 queued plus threshold-101 stays one byte short of the flush
    // threshold, and one more byte sends at once. Outlet-held plus queued plus new bytes may equal
    // the bound (bound-200 + 100 + 100) but not pass it by one.
    const qint64 threshold = WritePath::kFlushThreshold;
    const qint64 bound = WritePath::kMaxUnsentOutput;
    const Case cases[] = {
        {"below the threshold", 0, 100, threshold - 101, true, 0},
        {"reaching the threshold", 0, 100, threshold - 100, true, 1},
        {"exactly the bound", bound - 200, 100, 100, true, 0},
        {"one byte past the bound", bound - 200, 100, 101, false, 0},
        {"one write larger than the bound", 0, 0, bound + 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool shared : {false, true}) {
            Fixture f;
            f.outlets[1].held = c.heldByOutlet;
            if (c.queued > 0) {
                ASSERT_FALSE(f.path.write(1, QByteArray(c.queued, 'q')));
            }
            const QByteArray bytes(c.adding, 'a');
            // Each row is tried both as slot 1's own write and as a frame shared with slot 2. A
            // shared write counts as accepted when no receiver is listed as failed.
            const bool accepted = shared ? f.toEach({2, 1}, bytes).empty() : !f.path.write(1, bytes);
            EXPECT_EQ(accepted, c.accepted);
            EXPECT_EQ(int(f.outlets[1].sends.size()), c.sendsAtOnce);
            if (!c.accepted) {
                // Refused once, refused from then on; the failure was the writer's to handle.
                EXPECT_TRUE(f.path.write(1, "x"));
                f.path.flush();
                // Only the bytes queued before the refusal go out; neither the refused write nor
                // the later x is kept.
                EXPECT_EQ(f.outlets[1].bytes(), std::string(std::size_t(c.queued), 'q'));
                EXPECT_TRUE(f.failures.empty());
            }
        }
    }
}

TEST(WritePath, ASendThatFailsIsReportedOnceAfterThePassAndFailsLaterWrites)
{
    Fixture f;
    f.outlets[2].failure = SocketError{32, QStringLiteral("Broken pipe")};
    // Slot 2's outlet will fail, but queueing only fills queues, so the write is accepted.
    EXPECT_TRUE(f.toEach({1, 2, 3}, "F").empty());
    f.path.onFailed = [&](int slot, const SocketError& error) {
        // Every queue has gone out before the report; what the report writes
        // goes out in the same pass.
        EXPECT_EQ(f.outlets[3].bytes(), "F");
        f.failures.push_back({slot, error});
        (void)f.path.write(1, "PART");
    };
    f.path.flush();
    ASSERT_EQ(f.failures.size(), 1u);
    EXPECT_EQ(f.failures[0].slot, 2);
    EXPECT_EQ(f.failures[0].error.number, 32);
    EXPECT_EQ(f.outlets[1].bytes(), "FPART");
    EXPECT_EQ(f.path.write(2, "more")->number, 32);
    f.path.flush();
    EXPECT_EQ(f.failures.size(), 1u);

    // A new connection in the slot starts clean.
    RecordingOutlet fresh;
    // Attaching an outlet to the slot clears its failed state.
    f.path.attach(2, &fresh);
    EXPECT_FALSE(f.path.write(2, "hello"));
    f.path.flush();
    EXPECT_EQ(fresh.bytes(), "hello");
}

// Over one end of a socket pair, as a TCP connection's outlet: what the
// kernel does not take it keeps, in order, and sends on pump().
class SocketOutlet final : public Outlet {
public:
    // The pair is nonblocking so a full socket answers EAGAIN instead of stalling the test. A
    // small SO_SNDBUF makes the kernel take few bytes, which leaves the rest kept here.
    explicit SocketOutlet(int bufferBytes = 0)
    {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
        if (bufferBytes > 0)
            ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    }
    // An end closed by closePeer() is -1 and is skipped.
    ~SocketOutlet() override
    {
        for (const int end : ends) {
            if (end >= 0)
                ::close(end);
        }
    }
    std::optional<SocketError> send(std::span<const QByteArrayView> pieces) override
    {
        ++sends;
        for (const QByteArrayView piece : pieces)
            kept.append(piece.data(), std::size_t(piece.size()));
        return pump();
    }
    qint64 waiting() const override { return qint64(kept.size()); }
    // The descriptor is offered only while nothing is kept. With kept bytes, writing to the socket
    // directly would put new bytes ahead of them, so -1 routes them through send(), behind what is
    // kept.
    int directDescriptor() const override { return kept.empty() ? ends[0] : -1; }

    // Sends kept bytes until all are gone or the kernel's buffer is full. EAGAIN leaves the rest
    // kept and is not an error; any other errno is returned. MSG_NOSIGNAL makes a gone peer an
    // EPIPE return instead of a signal.
    std::optional<SocketError> pump()
    {
        while (!kept.empty()) {
            const ssize_t sent = ::send(ends[0], kept.data(), kept.size(), MSG_NOSIGNAL);
            if (sent < 0)
                return errno == EAGAIN ? std::nullopt : std::optional(SocketError{errno, {}});
            kept.erase(0, std::size_t(sent));
        }
        return std::nullopt;
    }
    // What the peer has read so far.
    std::string read()
    {
        char buffer[65536];
        // Drains whatever is waiting without blocking and keeps adding to received, so each call
        // returns every byte read so far.
        for (ssize_t got = 0; (got = ::recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            received.append(buffer, std::size_t(got));
        return received;
    }
    void closePeer()
    {
        ::close(ends[1]);
        // Marked closed so the destructor does not close it a second time.
        ends[1] = -1;
    }

    int ends[2] = {-1, -1};
    std::string kept;
    std::string received;
    int sends = 0;
};

struct SocketCase {
    const char* name;
    SendRing::Use ring;
};
// With IfOffered the expected counts depend on sendsTogether(), so each test holds whether or not
// the system offers sending together.
const SocketCase kSocketCases[] = {
    {"together, where the system offers it", SendRing::Use::IfOffered},
    {"one by one", SendRing::Use::Never},
};

TEST(WritePath, OutletsOverSocketsGetTheirBytesInOrderWhetherSentTogetherOrOneByOne)
{
    for (const SocketCase& c : kSocketCases) {
        SCOPED_TRACE(c.name);
        WritePath path(nullptr, c.ring);
        SocketOutlet a;
        SocketOutlet b;
        RecordingOutlet other; // a transport without a socket of its own
        path.attach(1, &a);
        path.attach(2, &b);
        path.attach(3, &other);
        std::string expectedA;
        std::string expectedB;
        for (int round = 0; round < 3; ++round) {
            const std::string n = std::to_string(round) + " ";
            const std::string own = "own" + n;
            const std::string f = "F" + n;
            const std::string g = "G" + n;
            EXPECT_FALSE(path.write(1, QByteArray::fromStdString(own)));
            EXPECT_TRUE(path.writeToEach(std::vector{2, 1, 3}, QByteArray::fromStdString(f)).empty());
            EXPECT_TRUE(path.writeToEach(std::vector{1, 2}, QByteArray::fromStdString(g)).empty());
            expectedA += own;
            expectedA += f;
            expectedA += g;
            expectedB += f;
            expectedB += g;
            const qint64 calls = path.togetherCalls();
            path.flush();
            EXPECT_EQ(path.queuedBytes(), 0);
            // When sending together, each flush is one call for all socket outlets at once; when
            // sending one by one, it is none.
            EXPECT_EQ(path.togetherCalls() - calls, path.sendsTogether() ? 1 : 0);
        }
        EXPECT_EQ(a.read(), expectedA);
        EXPECT_EQ(b.read(), expectedB);
        EXPECT_EQ(other.bytes(), "F0 F1 F2 ");
        // Sent together, the socket outlets were never asked.
        EXPECT_EQ(a.sends + b.sends, path.sendsTogether() ? 0 : 6);
        // Six is two socket outlets over three rounds.
        EXPECT_EQ(path.sentTogether(), path.sendsTogether() ? 6 : 0);
    }
}

TEST(WritePath, WhatASocketCannotTakeWaitsInItsOutletAndLaterBytesQueueBehindIt)
{
    struct Case {
        const char* name;
        bool fullBeforeTheRound; // else the socket takes part of the round
    };
    for (const Case& row : {Case{"the socket takes part of the round", false},
                            Case{"the socket is full before the round", true}}) {
        for (const SocketCase& c : kSocketCases) {
            SCOPED_TRACE(std::string(row.name) + ", " + c.name);
            WritePath path(nullptr, c.ring);
            // A 4096-byte send buffer holds far less than the round, so bytes are left kept in the
            // outlet.
            SocketOutlet slow(4096);
            SocketOutlet quick;
            path.attach(1, &slow);
            path.attach(2, &quick);
            std::string expected;
            if (row.fullBeforeTheRound) {
                // To the last byte it takes.
                const std::string filler(4096, 'f');
                // Full-size chunks go in until EAGAIN, then single bytes fill the last gap. Every
                // byte taken is expected ahead of the round.
                for (const std::size_t size : {filler.size(), std::size_t(1)}) {
                    for (ssize_t n = 0; (n = ::send(slow.ends[0], filler.data(), size, MSG_DONTWAIT)) > 0;)
                        expected.append(filler, 0, std::size_t(n));
                }
            }
            // More than the slow socket's buffer, less than a queue sends at once.
            std::string round;
            for (int i = 0; round.size() < 32'000; ++i) {
                std::string frame = "frame " + std::to_string(i) + " " + std::string(97, 'x') + "\n";
                EXPECT_TRUE(path.writeToEach(std::vector{1, 2}, QByteArray::fromStdString(frame)).empty());
                round += frame;
            }
            expected += round;
            path.flush();
            // Whether the kernel took part of the round or none of it, the rest sits in the
            // outlet.
            EXPECT_GT(slow.waiting(), 0);
            EXPECT_EQ(slow.sends, 1); // handed the rest once, whichever way the round went
            // A later round goes behind what the outlet keeps, not past it.
            EXPECT_FALSE(path.write(1, "last"));
            path.flush();
            // With bytes kept the outlet offers no descriptor, so last goes through send(), behind
            // them.
            EXPECT_EQ(slow.sends, 2);
            // The peer reads between pumps so the buffer drains. 10000 rounds bound the wait, and
            // any pump error fails the test.
            for (int i = 0; i < 10'000 && slow.read().size() < expected.size() + 4; ++i)
                ASSERT_FALSE(slow.pump());
            EXPECT_EQ(slow.read(), expected + "last");
            EXPECT_EQ(quick.read(), round);
        }
    }
}

TEST(WritePath, AConnectionThatTakesAFreedSlotInTheSameRoundGetsItsBytesOnce)
{
    for (const SocketCase& c : kSocketCases) {
        SCOPED_TRACE(c.name);
        WritePath path(nullptr, c.ring);
        SocketOutlet leaving;
        SocketOutlet arriving;
        path.attach(3, &leaving);
        EXPECT_FALSE(path.write(3, "bye"));
        // Detaching drops bye, which was queued for the connection that left, so the slot's new
        // outlet gets only its own bytes.
        path.attach(3, nullptr);
        path.attach(3, &arriving);
        EXPECT_FALSE(path.write(3, "hello"));
        path.flush();
        EXPECT_EQ(arriving.read(), "hello");
        EXPECT_EQ(leaving.read(), "");
        EXPECT_EQ(path.queuedBytes(), 0);
    }
}

TEST(WritePath, ASocketWhosePeerIsGoneFailsAloneAndIsReportedOnce)
{
    for (const SocketCase& c : kSocketCases) {
        SCOPED_TRACE(c.name);
        WritePath path(nullptr, c.ring);
        SocketOutlet gone;
        SocketOutlet here;
        path.attach(1, &gone);
        path.attach(2, &here);
        std::vector<FailedWrite> failures;
        path.onFailed = [&](int slot, const SocketError& error) { failures.push_back({slot, error}); };
        // With the peer closed, the first write to this end fails with EPIPE.
        gone.closePeer();
        EXPECT_TRUE(path.writeToEach(std::vector{1, 2}, "F").empty());
        path.flush();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].slot, 1);
        EXPECT_EQ(failures[0].error.number, EPIPE);
        // Sent together, the failure came from the kernel's answer, not the outlet.
        EXPECT_EQ(gone.sends, path.sendsTogether() ? 0 : 1);
        const std::optional<SocketError> refused = path.write(1, "more");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->number, EPIPE);
        // The other slot goes on as before.
        EXPECT_FALSE(path.write(2, "G"));
        path.flush();
        EXPECT_EQ(here.read(), "FG");
        EXPECT_EQ(failures.size(), 1u);
        EXPECT_EQ(path.queuedBytes(), 0);
    }
}

} // namespace
