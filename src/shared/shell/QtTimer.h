#pragma once
// The real timers, on QTimer (Qt Core). Only program shells create these.

#include "shared/Timer.h"

#include <QElapsedTimer>

namespace dv {

class QtTimerFactory final : public TimerFactory {
public:
    QtTimerFactory() { m_clock.start(); }
    std::unique_ptr<Timer> createTimer(int intervalMs) override;
    std::int64_t now() const override { return m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
};

} // namespace dv
