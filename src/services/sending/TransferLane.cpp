/*
 * Passes one delivery at a time from a caller to a sender through two slots, job_ and outcome_. In
 * the background start() fills job_, run() empties it and later fills outcome_, and wait() takes
 * the outcome out, all under mutex_. Each start() needs its wait() before the next one, and a
 * wait() with nothing started blocks.
 */
#include "services/sending/TransferLane.h"

#include "services/sending/EmailSenderProtocol.h"

#include <exception>

namespace brevlon {

TransferLane::TransferLane(EmailSenderProtocol& sender, bool in_background)
    : sender_(sender), in_background_(in_background) {}

TransferLane::~TransferLane() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

SendResult TransferLane::deliver(const PreparedSend& prepared) noexcept {
    try {
        return sender_.deliver(prepared);
    } catch (const std::exception& e) {
        // Senders answer with results; this only guards against one that throws.
        return SendResult::failure_result(SendStatus::FAILED,
                                          QStringLiteral("Unexpected error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        return SendResult::failure_result(SendStatus::FAILED, QStringLiteral("Unexpected error"));
    }
}

void TransferLane::start(const PreparedSend& prepared) {
    if (!in_background_) {
        outcome_ = deliver(prepared);
        return;
    }
    // The thread is created on first use. It need not be waiting yet when the job is announced, as
    // run() tests job_ before it sleeps.
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
    {
        std::lock_guard lock(mutex_);
        job_ = &prepared;
        outcome_.reset();
    }
    changed_.notify_all();
}

SendResult TransferLane::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return outcome_.has_value(); });
    SendResult outcome = std::move(*outcome_);
    // A moved-from optional still holds a value, so without the reset a second wait() would return
    // at once with an emptied result.
    outcome_.reset();
    return outcome;
}

void TransferLane::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return closing_ || job_; });
        if (closing_)
            return; // a message not yet begun is not handed over any more
        const PreparedSend* job = job_;
        // Cleared before the lock is released; otherwise the next turn of the loop would deliver
        // the same message again.
        job_ = nullptr;
        lock.unlock();
        SendResult outcome = deliver(*job);
        lock.lock();
        outcome_ = std::move(outcome);
        changed_.notify_all();
    }
}

} // namespace brevlon
