/*
 * Plays a mail sender whose send() stores the message, signals that it has begun, waits if held,
 * then answers by the recipient's address. Two semaphores tie it to the test thread: begun_ counts
 * started sends and gate_ lets held ones go.
 */
#include "support/RecordingSender.h"

#include <QThread>

namespace brevlon::test {

SendResult RecordingSender::send(const EmailMessage& message) {
    {
        QMutexLocker lock(&mutex_);
        messages_ << message;
    }
    // Runs with mutex_ released, so the callback may call recipients() or messages() without
    // deadlock.
    if (on_send)
        on_send(message);
    begun_.release();
    if (held_)
        gate_.acquire();
    if (delay_ms > 0)
        QThread::msleep(static_cast<unsigned long>(delay_ms.load()));
    if (!fail_marker.isEmpty() && message.to_email().contains(fail_marker))
        return SendResult::failure_result(SendStatus::INVALID_REQUEST,
                                          QStringLiteral("Recipient refused: ") + message.to_email());
    QMutexLocker lock(&mutex_);
    return SendResult::success_result(QStringLiteral("test-%1").arg(messages_.size()));
}

QStringList RecordingSender::recipients() const {
    QMutexLocker lock(&mutex_);
    QStringList out;
    for (const EmailMessage& message : messages_)
        out << message.to_email();
    return out;
}

QList<EmailMessage> RecordingSender::messages() const {
    QMutexLocker lock(&mutex_);
    return messages_;
}

void RecordingSender::release(int count) {
    if (count < 0) {
        // Cleared before the permits are added, so later sends skip the gate while those already
        // waiting get through.
        held_ = false;
        gate_.release(1000000);
        return;
    }
    gate_.release(count);
}

bool RecordingSender::wait_for_sends(int count, int timeout_ms) {
    // The count is cumulative: after a wait for 2, a wait for 5 takes 3 more permits.
    const int needed = count - begun_taken_;
    if (needed <= 0)
        return true;
    if (!begun_.tryAcquire(needed, timeout_ms))
        return false;
    begun_taken_ = count;
    return true;
}

} // namespace brevlon::test
