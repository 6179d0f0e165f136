// The server's output queues, with outlets that record what they are handed.

#include "server/net/WritePath.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace dv;

namespace {

class RecordingOutlet final : public Outlet {
public:
    std::optional<SocketError> send(std::span<const QByteArrayView> pieces) override
    {
        std::vector<std::string>& call = sends.emplace_back();
        for (const QByteArrayView piece : pieces)
            call.push_back(piece.toByteArray().toStdString());
        return failure;
    }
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
    EXPECT_EQ(f.path.queuedBytes(), 5 + 5 + 3 * 6 + 2);

    f.path.flush();
    EXPECT_EQ(f.path.queuedBytes(), 0);
    // One call per connection; consecutive shared frames are one piece.
    EXPECT_EQ(f.outlets[1].sends,
              (std::vector<std::vector<std::string>>{{"F1 F2 ", "own1 ", "F3 F4"}}));
    EXPECT_EQ(f.outlets[2].sends, (std::vector<std::vector<std::string>>{{"own2 ", "F1 F2 F3 "}}));
    EXPECT_TRUE(f.outlets[3].sends.empty());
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
            const bool accepted = shared ? f.toEach({2, 1}, bytes).empty() : !f.path.write(1, bytes);
            EXPECT_EQ(accepted, c.accepted);
            EXPECT_EQ(int(f.outlets[1].sends.size()), c.sendsAtOnce);
            if (!c.accepted) {
                // Refused once, refused from then on; the failure was the writer's to handle.
                EXPECT_TRUE(f.path.write(1, "x"));
                f.path.flush();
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
    f.path.attach(2, &fresh);
    EXPECT_FALSE(f.path.write(2, "hello"));
    f.path.flush();
    EXPECT_EQ(fresh.bytes(), "hello");
}

} // namespace
