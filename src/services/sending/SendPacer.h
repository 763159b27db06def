#pragma once

#include <QElapsedTimer>

#include <functional>

namespace brevlon {

// Spaces message starts so that at most `per_second` go out in any second.
class SendPacer {
  public:
    using Clock = std::function<qint64()>;            // milliseconds, monotonic
    using Sleeper = std::function<void(qint64 msec)>; // blocks the caller

    explicit SendPacer(int per_second, Clock clock = {}, Sleeper sleeper = {});
    SendPacer(const SendPacer&) = delete;
    SendPacer& operator=(const SendPacer&) = delete;

    // Waits, when needed, until the next message may start.
    void wait_turn();

  private:
    qint64 interval_ms_; // 0: no pacing
    Clock clock_;
    Sleeper sleeper_;
    QElapsedTimer timer_;
    qint64 last_start_ = -1;
};

} // namespace brevlon
