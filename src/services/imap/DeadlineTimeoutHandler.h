#pragma once

#include <QDeadlineTimer>

#include <atomic>
#include <memory>
#include <vmime/net/timeoutHandler.hpp>

namespace brevlon {

// Ends a mail-library operation once a fixed deadline has passed or the
// caller asked to stop. Unlike an idle time-out, data arriving does not
// push the deadline back, so a server that trickles bytes is cut off too.
class DeadlineTimeoutHandler : public vmime::net::timeoutHandler {
  public:
    struct State {
        QDeadlineTimer deadline;
        std::shared_ptr<const std::atomic_bool> cancel;
        std::atomic_bool expired{false};
        std::atomic_bool cancelled{false};
    };

    explicit DeadlineTimeoutHandler(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool isTimeOut() override;
    void resetTimeOut() override {}
    bool handleTimeOut() override;

  private:
    std::shared_ptr<State> state_;
};

} // namespace brevlon
