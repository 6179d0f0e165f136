/*
 * Virtual timers that fire only when a test advances their clock, plus a seeded random source.
 * Each VirtualTimer adds itself to its clock's list on construction and leaves it on destruction;
 * the clock scans that list to find due timers and the next due time. Arming a timer stamps it
 * with the clock's running sequence number, so timers due at the same moment fire in the order
 * they were armed. A clock destroyed first nulls each timer's back pointer, which the timer
 * destructor and remainingMs check.
 */
#include "shared/Timer.h"

#include <algorithm>
#include <limits>
#include <random>

namespace dv {

class VirtualClock::VirtualTimer final : public Timer {
public:
    VirtualTimer(VirtualClock* clock, int intervalMs) : m_clock(clock), m_interval(intervalMs)
    {
        m_clock->m_timers.push_back(this);
    }
    ~VirtualTimer() override
    {
        // The clock nulls this pointer when it is destroyed before the timer, so the list is only
        // touched while the clock still lives.
        if (m_clock)
            std::erase(m_clock->m_timers, this);
    }

    void start() override { arm(); }
    void stop() override { m_active = false; }
    void setInterval(int ms) override
    {
        m_interval = ms;
        if (m_active)
            arm();
    }
    int interval() const override { return m_interval; }
    bool isActive() const override { return m_active; }
    std::int64_t remainingMs() const override { return m_active && m_clock ? m_due - m_clock->m_now : -1; }

    void arm()
    {
        m_active = true;
        // An interval of 0 or less still lands 1 ms ahead, so a running timer can never be due at
        // the current time again and advance() always moves forward.
        m_due = m_clock->m_now + std::max(m_interval, 1);
        m_sequence = m_clock->m_sequence++;
    }

    VirtualClock* m_clock;
    int m_interval;
    bool m_active = false;
    std::int64_t m_due = 0;
    std::uint64_t m_sequence = 0;
};

VirtualClock::VirtualClock() = default;

VirtualClock::~VirtualClock()
{
    for (VirtualTimer* timer : m_timers)
        timer->m_clock = nullptr;
}

std::unique_ptr<Timer> VirtualClock::createTimer(int intervalMs)
{
    return std::make_unique<VirtualTimer>(this, intervalMs);
}

std::int64_t VirtualClock::nextDueIn() const
{
    std::int64_t best = -1;
    for (const VirtualTimer* timer : m_timers) {
        // Only running timers count; the smallest distance from now wins, and -1 stays when none
        // is active.
        if (timer->m_active && (best < 0 || timer->m_due - m_now < best))
            best = timer->m_due - m_now;
    }
    return best;
}

void VirtualClock::advance(std::int64_t ms)
{
    const std::int64_t end = m_now + ms;
    // The list is scanned afresh for each firing because a handler may start, stop, create or
    // destroy timers; only timers due at or before the end of the span fire. Example: timers of 10
    // and 25 ms and advance(30) fire at 10, 20, 25 and 30, with now set to each time before its
    // handler runs.
    for (;;) {
        VirtualTimer* next = nullptr;
        for (VirtualTimer* timer : m_timers) {
            if (!timer->m_active || timer->m_due > end)
                continue;
            if (!next || timer->m_due < next->m_due ||
                (timer->m_due == next->m_due && timer->m_sequence < next->m_sequence))
                next = timer;
        }
        if (!next)
            break;
        m_now = next->m_due;
        // Re-arming happens before the handler so a handler that calls stop() or setInterval() has
        // the last word.
        next->arm();  // periodic: the next tick counts from this one
        if (next->onTimeout)
            next->onTimeout();  // may stop, restart or destroy any timer
    }
    // Time ends exactly at the span's end even when the last firing was earlier.
    m_now = end;
}

namespace {
class MersenneSource final : public RandomSource {
public:
    explicit MersenneSource(std::uint32_t seed) : m_engine(seed) {}
    int below(int n) override
    {
        if (n <= 0)
            return 0;
        // The distribution is built per call over 0..n-1 and draws from the one engine, so the
        // same seed gives the same sequence.
        return std::uniform_int_distribution<int>(0, n - 1)(m_engine);
    }

private:
    std::mt19937 m_engine;
};
} // namespace

std::unique_ptr<RandomSource> MakeRandomSource(std::uint32_t seed)
{
    return std::make_unique<MersenneSource>(seed);
}

} // namespace dv
