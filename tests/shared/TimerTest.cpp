/*
 * Tests VirtualClock, which keeps simulated time for the timers it creates and fires each due
 * timer in time order as it is advanced. It also tests the seeded random source.
 */
#include "shared/Timer.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

using namespace dv;

TEST(VirtualClock, FiresDueTimersInOrderAndRepeats)
{
    VirtualClock clock;
    QList<QByteArray> log;
    auto a = clock.createTimer(1000);
    auto b = clock.createTimer(1600);
    a->onTimeout = [&] { log.append("a@" + QByteArray::number(clock.now())); };
    b->onTimeout = [&] { log.append("b@" + QByteArray::number(clock.now())); };
    a->start();
    b->start();
    clock.advance(3200);
    // a repeats every 1000 and b every 1600, so within 3200 they fire at 1000, 1600, 2000, 3000
    // and 3200, each handler seeing now() equal to its due time.
    EXPECT_EQ(log, (QList<QByteArray>{"a@1000", "b@1600", "a@2000", "a@3000", "b@3200"}));
    EXPECT_EQ(clock.now(), 3200);
}

TEST(VirtualClock, IntervalChangesRestartAndHandlersMayStopTimers)
{
    VirtualClock clock;
    int fired = 0;
    auto t = clock.createTimer(1000);
    t->onTimeout = [&] {
        ++fired;
        t->setInterval(5000);  // the next tick is 5 s after this one
    };
    t->start();
    clock.advance(999);
    EXPECT_EQ(fired, 0);
    // nextDueIn and remainingMs both count down to the next due time.
    EXPECT_EQ(clock.nextDueIn(), 1);
    EXPECT_EQ(t->remainingMs(), 1);
    clock.advance(1);
    EXPECT_EQ(fired, 1);
    // Changing the interval inside the handler restarts the count from the firing time, leaving
    // 5000.
    EXPECT_EQ(t->remainingMs(), 5000);
    clock.advance(4999);
    EXPECT_EQ(fired, 1);
    clock.advance(1);
    EXPECT_EQ(fired, 2);

    auto once = clock.createTimer(100);
    int onceFired = 0;
    once->onTimeout = [&] {
        ++onceFired;
        once->stop();
    };
    once->start();
    clock.advance(1000);
    EXPECT_EQ(onceFired, 1);
    EXPECT_FALSE(once->isActive());
    // A stopped timer reports -1 remaining.
    EXPECT_EQ(once->remainingMs(), -1);
}

TEST(VirtualClock, ATimerDestroyedByAHandlerDoesNotFire)
{
    VirtualClock clock;
    auto victim = clock.createTimer(100);
    auto killer = clock.createTimer(100);
    bool victimFired = false;
    // Both timers are due at 100. The killer was started first and destroys the victim, whose
    // pending tick must then be dropped.
    killer->onTimeout = [&] { victim.reset(); };
    victim->onTimeout = [&] { victimFired = true; };
    killer->start();
    victim->start();
    clock.advance(100);
    EXPECT_FALSE(victimFired);
}

TEST(RandomSource, SeededSourcesRepeatAndStayInRange)
{
    auto a = MakeRandomSource(42);
    auto b = MakeRandomSource(42);
    for (int i = 0; i < 100; ++i) {
        const int x = a->below(7);
        // Sources with the same seed yield the same sequence, each value in [0, 7).
        EXPECT_EQ(x, b->below(7));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 7);
    }
    // below(0) gives 0.
    EXPECT_EQ(a->below(0), 0);
}
