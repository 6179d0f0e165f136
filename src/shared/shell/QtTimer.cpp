#include "shared/shell/QtTimer.h"

#include <QTimer>

#include <algorithm>

namespace dv {

namespace {
class QtTimer final : public Timer {
public:
    explicit QtTimer(int intervalMs)
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    void setInterval(int ms) override
    {
        // QTimer::setInterval on a running timer keeps its old countdown, and
        // a new interval restarts the countdown here.
        m_timer.setInterval(ms);
        if (m_timer.isActive())
            m_timer.start();
    }
    int interval() const override { return m_timer.interval(); }
    bool isActive() const override { return m_timer.isActive(); }
    // A coarse timer may be set to fire a little late; the countdown shown
    // is never longer than the interval.
    std::int64_t remainingMs() const override
    {
        return m_timer.isActive() ? std::min(m_timer.remainingTime(), m_timer.interval()) : -1;
    }

private:
    QTimer m_timer;
};
} // namespace

std::unique_ptr<Timer> QtTimerFactory::createTimer(int intervalMs)
{
    return std::make_unique<QtTimer>(intervalMs);
}

} // namespace dv
