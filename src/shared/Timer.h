#pragma once
// Timers as the cores see them. A timer fires every interval while it runs;
// its interval may change while it runs, which starts the countdown afresh
// (as does start() on a running timer). Cores hold timers only through this
// interface: the programs use QtTimerFactory, tests a VirtualClock that fires
// due timers in order when the test advances time.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace dv {

class Timer {
public:
    virtual ~Timer() = default;
    virtual void start() = 0;                  // (re)starts the countdown with the current interval
    virtual void stop() = 0;
    virtual void setInterval(int ms) = 0;      // restarts the countdown when running
    virtual int interval() const = 0;
    virtual bool isActive() const = 0;
    // Until the next tick; -1 when stopped.
    virtual std::int64_t remainingMs() const = 0;
    void setEnabled(bool on) { on ? start() : stop(); }

    std::function<void()> onTimeout;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> createTimer(int intervalMs) = 0;
    // Milliseconds on the clock the timers run on (monotonic; its zero is
    // arbitrary). Rules that measure rates read it here, never a wall clock.
    virtual std::int64_t now() const = 0;
};

// Virtual time for tests and simulations: nothing fires until advance().
class VirtualClock final : public TimerFactory {
public:
    VirtualClock();
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    std::unique_ptr<Timer> createTimer(int intervalMs) override;

    // Moves time forward, firing every timer that falls due in time order
    // (timers started by a handler fire too when they fall due in the span).
    void advance(std::int64_t ms);
    std::int64_t now() const override { return m_now; }
    // Milliseconds until the next timer falls due; -1 when none runs.
    std::int64_t nextDueIn() const;

private:
    class VirtualTimer;
    friend class VirtualTimer;
    std::int64_t m_now = 0;
    std::uint64_t m_sequence = 0;  // breaks ties: earlier-armed timers fire first
    std::vector<VirtualTimer*> m_timers;
};

// A seedable uniform source, injected wherever the rules draw at random.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniform integer in [0, n); 0 when n <= 0.
    virtual int below(int n) = 0;
};

std::unique_ptr<RandomSource> MakeRandomSource(std::uint32_t seed);

} // namespace dv
