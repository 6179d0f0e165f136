/*
 * Tests FrameReader, which buffers arriving bytes and cuts them into frames at each terminator
 * byte. It hands out one frame, without its terminator, on each next() call. Drain gathers every
 * frame next() yields, together with the working length reported at each cut. The cases cover
 * arrivals split at any point, frames with or without a command separator, and dropping the rest
 * of a buffer after a failed handler. They also cover the kMaxUnterminated bound, past which feed
 * reports Overflow and empties the buffer.
 */
#include "shared/FrameReader.h"

#include <QList>

#include <gtest/gtest.h>

using namespace dv;

namespace {
// Drains every whole frame, recording the frames and the byte counts.
struct Drained {
    QList<QByteArray> frames;
    QList<qsizetype> counts;
};
// Loops until next() has nothing, so text whose terminator has not arrived stays pending in the
// reader.
Drained Drain(FrameReader& reader)
{
    Drained out;
    while (auto cut = reader.next()) {
        out.frames.append(cut->frame);
        out.counts.append(cut->workingLength);
    }
    return out;
}
} // namespace

TEST(FrameReader, ArrivalsAreCutIntoFramesInOrder)
{
    struct Case {
        const char* name;
        QList<QByteArray> arrivals;
        QList<QByteArray> frames;
        // Bytes still waiting for a terminator after all arrivals: 'C' plus the separator gives 2,
        // and 'SAY', separator, 'a' gives 5.
        qsizetype pendingAfter;
    };
    const Case cases[] = {
        {"one frame", {"SAY\x02hi\x01"}, {"SAY\x02hi"}, 0},
        {"two in one arrival", {"A\x02x\x01" "B\x02y\x01"}, {"A\x02x", "B\x02y"}, 0},
        {"split between separator and data", {"SAY\x02", "hi\x01"}, {"SAY\x02hi"}, 0},
        {"split before the terminator", {"SAY\x02hi", "\x01"}, {"SAY\x02hi"}, 0},
        {"whole frames and a tail", {"A\x02x\x01" "B\x02y\x01" "C\x02"}, {"A\x02x", "B\x02y"}, 2},
        {"lone terminator is an empty frame", {"\x01"}, {""}, 0},
        {"frame without byte 2", {"NOSEP\x01"}, {"NOSEP"}, 0},
        {"byte 2 inside data", {"SAY\x02x\x02y\x01"}, {"SAY\x02x\x02y"}, 0},
        {"nothing until the terminator", {"SAY", "\x02", "a"}, {}, 5},
    };
    for (const Case& c : cases) {
        FrameReader reader;
        QList<QByteArray> frames;
        for (const QByteArray& arrival : c.arrivals) {
            // Frames are drained after every arrival, so a frame split across arrivals must
            // survive between feeds.
            ASSERT_EQ(reader.feed(arrival), FrameReader::FeedResult::Ok) << c.name;
            frames += Drain(reader).frames;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(reader.pending(), c.pendingAfter) << c.name;
    }
}

TEST(FrameReader, ByteCountIsTheWholeWorkingTextAtEachCut)
{
    // A, B, 2, c, 1, D, 2, 1: the first cut sees 8 bytes, the second 3.
    FrameReader reader;
    ASSERT_EQ(reader.feed("AB\x02" "c\x01" "D\x02\x01"), FrameReader::FeedResult::Ok);
    const Drained drained = Drain(reader);
    // The count is taken before the cut frame leaves the buffer. 8 is the whole arrival, and 3 is
    // what remains once the first frame and its terminator (5 bytes) are gone.
    EXPECT_EQ(drained.counts, (QList<qsizetype>{8, 3}));
    EXPECT_EQ(drained.frames, (QList<QByteArray>{"AB\x02" "c", "D\x02"}));
}

TEST(FrameReader, NextFrameIsCutOnlyWhenAskedAndRestCanBeDropped)
{
    FrameReader reader;
    ASSERT_EQ(reader.feed("A\x02\x01" "B\x02\x01" "C\x02"), FrameReader::FeedResult::Ok);
    ASSERT_EQ(reader.next()->frame, "A\x02");
    // The handler of A failed or closed the slot: the rest of the arrival goes.
    reader.discardRest();
    // discardRest also drops the unterminated 'C' tail, so pending is 0 rather than 2.
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_EQ(reader.pending(), 0);
    // The next arrival starts afresh.
    ASSERT_EQ(reader.feed("D\x02\x01"), FrameReader::FeedResult::Ok);
    EXPECT_EQ(reader.next()->frame, "D\x02");
}

TEST(FrameReader, UnterminatedTextBeyondTheBoundOverflows)
{
    // Four quarters fill the buffer exactly to kMaxUnterminated with no terminator, which is still
    // accepted; one byte more overflows.
    const QByteArray chunk(FrameReader::kMaxUnterminated / 4, 'x');
    FrameReader reader;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(reader.feed(chunk), FrameReader::FeedResult::Ok);
    EXPECT_EQ(reader.pending(), FrameReader::kMaxUnterminated);
    EXPECT_EQ(reader.feed("y"), FrameReader::FeedResult::Overflow);
    // Overflow empties the buffer rather than keeping a partial frame.
    EXPECT_EQ(reader.pending(), 0);

    // Many whole frames in one large arrival are fine; only the tail counts.
    FrameReader bulk;
    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += "FH\x02" "1\x03" "2\x03" "3\x03" "4\x01";
    // Each frame is 11 bytes, so the arrival is 220000 bytes. feed still accepts it because the
    // bound applies only to the unterminated tail.
    ASSERT_GT(many.size(), FrameReader::kMaxUnterminated);
    ASSERT_EQ(bulk.feed(many), FrameReader::FeedResult::Ok);
    EXPECT_EQ(Drain(bulk).frames.size(), 20000);

}

TEST(FrameReader, EveryFrameIsBoundedWhetherItsTerminatorHasArrivedOrNot)
{
    // The bound holds for every frame, terminated or not. A frame of exactly kMax bytes passes,
    // and kMax + 1 overflows even when its terminator is in the same arrival.
    constexpr qsizetype kMax = FrameReader::kMaxUnterminated;
    const QByteArray longest(kMax, 'x');
    const QByteArray tooLong(kMax + 1, 'x');
    struct Case {
        const char* name;
        QList<QByteArray> arrivals;
        bool overflows;  // on the last arrival
    };
    const Case cases[] = {
        {"longest frame in one arrival", {longest + '\x01'}, false},
        {"longest frame behind a short one", {"A\x02\x01" + longest + '\x01'}, false},
        {"longest frame over two arrivals", {longest.first(kMax - 1), "x\x01"}, false},
        {"long frame terminated in its arrival", {tooLong + '\x01'}, true},
        {"long frame behind a short one", {"A\x02\x01" + tooLong + "\x01" "B\x02\x01"}, true},
        {"long frame whose end arrives later", {longest.first(kMax - 1), QByteArray(10, 'x') + '\x01'}, true},
        {"long frame in the middle of an arrival", {"A\x02\x01", "B\x02" + tooLong + "\x01" "C\x02\x01"}, true},
    };
    for (const Case& c : cases) {
        FrameReader reader;
        // Every arrival but the last must be accepted and drained; only the last one's result is
        // checked.
        for (qsizetype i = 0; i + 1 < c.arrivals.size(); ++i) {
            ASSERT_EQ(reader.feed(c.arrivals[i]), FrameReader::FeedResult::Ok) << c.name;
            Drain(reader);
        }
        const auto result = reader.feed(c.arrivals.last());
        EXPECT_EQ(result, c.overflows ? FrameReader::FeedResult::Overflow : FrameReader::FeedResult::Ok) << c.name;
        const Drained drained = Drain(reader);
        // On overflow, even a frame ahead of the long one in the same arrival, such as 'A', is not
        // handed out.
        if (c.overflows)
            EXPECT_TRUE(drained.frames.isEmpty()) << c.name;  // nothing of it reaches a dispatcher
        else
            EXPECT_EQ(drained.frames.last().size(), kMax) << c.name;
        // pending ends at 0 either way: overflow empties the buffer, and each accepted last
        // arrival ends on a terminator.
        EXPECT_EQ(reader.pending(), 0) << c.name;
    }
}
