#pragma once

#include "utils/TimeSource.h"

#include <atomic>

namespace brevlon::test {

// While it lives, every stored time comes from here: each reading is one step
// later than the one before, so stamps are distinct and ordered without sleeps.
class SteppingClock : public TimeSource {
  public:
    // Starts at the given time, or at the current second when none is given.
    explicit SteppingClock(QDateTime start = QDateTime(), qint64 step_ms = 1000);
    ~SteppingClock() override;
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;

    QDateTime now_utc() override;

  private:
    QDateTime start_;
    qint64 step_ms_;
    std::atomic<qint64> readings_{0};
};

} // namespace brevlon::test
