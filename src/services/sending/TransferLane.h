#pragma once

#include "services/sending/SendResult.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace brevlon {

class EmailSenderProtocol;
class PreparedSend;

// Hands prepared messages to a sender one at a time. In the background it
// delivers on a thread of its own, so the caller can prepare the next
// message meanwhile; otherwise start() delivers at once on the caller's
// thread. No exception leaves the lane: a throwing sender reads as a failure.
class TransferLane {
  public:
    TransferLane(EmailSenderProtocol& sender, bool in_background);
    // Waits for a delivery under way, whose outcome is then dropped; one not
    // yet begun is not made.
    ~TransferLane();
    TransferLane(const TransferLane&) = delete;
    TransferLane& operator=(const TransferLane&) = delete;

    bool in_background() const { return in_background_; }
    // The prepared message must outlive its delivery (until wait() returns).
    void start(const PreparedSend& prepared);
    // The outcome of what start() began.
    SendResult wait();

  private:
    SendResult deliver(const PreparedSend& prepared) noexcept;
    void run();

    EmailSenderProtocol& sender_;
    const bool in_background_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const PreparedSend* job_ = nullptr;
    std::optional<SendResult> outcome_;
    bool closing_ = false;
    std::thread thread_;
};

} // namespace brevlon
