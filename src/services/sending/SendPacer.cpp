/*
 * Delays each message start until a fixed interval has passed since the previous one.
 */
#include "services/sending/SendPacer.h"

#include <QThread>

namespace brevlon {

// Rounded up to keep within the rate: 3 per second gives 1002 / 3 = 334 ms.
SendPacer::SendPacer(int per_second, Clock clock, Sleeper sleeper)
    : interval_ms_(per_second > 0 ? (1000 + per_second - 1) / per_second : 0), clock_(std::move(clock)),
      sleeper_(std::move(sleeper)) {
    timer_.start();
    if (!clock_)
        clock_ = [this] { return timer_.elapsed(); };
    if (!sleeper_)
        sleeper_ = [](qint64 msec) { QThread::msleep(static_cast<unsigned long>(msec)); };
}

void SendPacer::wait_turn() {
    if (interval_ms_ == 0)
        return;
    qint64 now = clock_();
    if (last_start_ >= 0 && now - last_start_ < interval_ms_) {
        sleeper_(interval_ms_ - (now - last_start_));
        // Read again, so the next interval counts from the actual start.
        now = clock_();
    }
    last_start_ = now;
}

} // namespace brevlon
