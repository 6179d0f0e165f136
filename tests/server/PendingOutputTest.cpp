// The output one event holds per connection until it ends.

#include "server/net/PendingOutput.h"

#include <gtest/gtest.h>

using dv::PendingOutput;

TEST(PendingOutput, KeepsEachSlotsBytesInOrderAndListsSlotsByFirstWrite)
{
    PendingOutput out;
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(out.append(7, "a1", 0, 100));
    EXPECT_TRUE(out.append(2, "b1", 0, 100));
    EXPECT_TRUE(out.append(7, "a2", 0, 100));
    EXPECT_TRUE(out.append(3, "", 0, 100)); // nothing to send: not listed
    EXPECT_EQ(out.size(7), 4);
    EXPECT_EQ(out.size(99), 0);
    EXPECT_EQ(out.takeWrittenSlots(), (std::vector<int>{7, 2}));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(out.take(7), "a1a2");
    EXPECT_EQ(out.take(7), "");
    EXPECT_EQ(out.take(2), "b1");
    EXPECT_EQ(out.take(42), "");

    // A slot emptied and written again in the next event is listed again.
    EXPECT_TRUE(out.append(2, "b2", 0, 100));
    EXPECT_EQ(out.takeWrittenSlots(), std::vector<int>{2});
    EXPECT_EQ(out.take(2), "b2");
}

TEST(PendingOutput, RefusesWhatWouldLeaveMoreThanTheBoundWaiting)
{
    struct Case {
        const char* name;
        qint64 pendingBefore;
        qint64 waitingElsewhere;
        qint64 adding;
        bool accepted;
    };
    const qint64 limit = 1000;
    const Case cases[] = {
        {"exactly the bound", 400, 500, 100, true},
        {"one byte past it", 400, 500, 101, false},
        {"only what waits further down", 0, 1000, 1, false},
        {"only this event's bytes", 1000, 0, 1, false},
        {"one write larger than the bound", 0, 0, 1001, false},
    };
    for (const Case& c : cases) {
        PendingOutput out;
        if (c.pendingBefore > 0) {
            ASSERT_TRUE(out.append(1, QByteArray(c.pendingBefore, 'x'), 0, limit));
        }
        EXPECT_EQ(out.append(1, QByteArray(c.adding, 'y'), c.waitingElsewhere, limit), c.accepted) << c.name;
        // A refused write leaves nothing of itself behind.
        EXPECT_EQ(out.size(1), c.pendingBefore + (c.accepted ? c.adding : 0)) << c.name;
    }
}
