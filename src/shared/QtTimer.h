#pragma once
// The real timers, on QTimer (Qt Core). Only program shells create these.

#include "Timer.h"

namespace dv {

class QtTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<Timer> createTimer(int intervalMs) override;
};

} // namespace dv
