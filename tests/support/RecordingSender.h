#pragma once

#include "services/sending/EmailSenderProtocol.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>

#include <atomic>
#include <functional>

namespace brevlon::test {

// A sender for send runs on any thread: remembers every recipient, fails the
// addresses that contain a marker, and can hold each send until the test lets
// it go, so a test can act while a delivery is in flight.
class RecordingSender : public EmailSenderProtocol {
  public:
    // Addresses containing this text are refused (not retryable).
    QString fail_marker = QStringLiteral("refused");
    // Called on the sending thread once a send has begun, before it is held.
    std::function<void(const EmailMessage&)> on_send;
    // Each send sleeps this long before answering.
    std::atomic<int> delay_ms{0};

    SendResult send(const EmailMessage& message) override;
    bool validate_email(const QString& address) const override { return address.contains(u'@'); }
    SendResult send_test_email(const QString&, const QString&, const QString&) override { return {}; }
    bool is_subscription_tracking_enabled() override { return false; }

    QStringList recipients() const;
    QList<EmailMessage> messages() const;

    // From now on every send waits for release().
    void hold() { held_ = true; }
    // Lets `count` held sends go; with no count, ends holding altogether.
    void release(int count = -1);
    // Waits until `count` sends have begun in total; false on time-out.
    bool wait_for_sends(int count, int timeout_ms = 10000);

  private:
    mutable QMutex mutex_;
    QList<EmailMessage> messages_;
    std::atomic<bool> held_{false};
    QSemaphore begun_;
    QSemaphore gate_;
    int begun_taken_ = 0;
};

} // namespace brevlon::test
