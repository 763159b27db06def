/*
 * Drives a TransferLane with a scripted sender, both inline and on a background thread, and checks
 * the order of answers, the thread used and how an exception is turned into a result. Each
 * delivery goes through the same steps: prepare() on the sender, start() on the lane, then wait()
 * for the result. The last test looks at prepare() alone.
 */
#include "services/sending/EmailSenderProtocol.h"
#include "services/sending/TransferLane.h"

#include <QTest>

#include <stdexcept>
#include <thread>

using namespace brevlon;

namespace {

// Answers from a script and notes the thread each delivery ran on.
class ThreadNotingSender : public EmailSenderProtocol {
  public:
    bool throws = false;
    // Overwritten by each delivery, so it names the thread of the latest one. It has no lock: the
    // tests read it only after wait() has returned.
    std::thread::id delivered_on;
    QStringList delivered;

    // The thread is noted before the throw, and a throwing delivery adds nothing to the delivered
    // list.
    SendResult send(const EmailMessage& message) override {
        delivered_on = std::this_thread::get_id();
        if (throws)
            throw std::runtime_error("connection object gone");
        delivered << message.to_email();
        return SendResult::success_result(QStringLiteral("id-") + message.to_email());
    }
    bool validate_email(const QString&) const override { return true; }
    SendResult send_test_email(const QString&, const QString&, const QString&) override { return {}; }
    bool is_subscription_tracking_enabled() override { return false; }
};

EmailMessage message_to(const QString& address) {
    return EmailMessage(address, QStringLiteral("Subject"), QStringLiteral("<p>Body</p>"),
                        QStringLiteral("news@example.org"), QStringLiteral("News"));
}

} // namespace

class TestTransferLane : public QObject {
    Q_OBJECT

  private slots:
    void delivers_in_order_on_the_chosen_thread_data() {
        QTest::addColumn<bool>("background");
        QTest::newRow("inline") << false;
        QTest::newRow("background") << true;
    }
    void delivers_in_order_on_the_chosen_thread() {
        QFETCH(bool, background);
        ThreadNotingSender sender;
        TransferLane lane(sender, background);
        QStringList answers;
        for (const QString& to : {QStringLiteral("a@example.org"), QStringLiteral("b@example.org")}) {
            // The lane gets a reference to the prepared message, so the owner stays alive in this
            // scope until wait() has returned.
            const std::unique_ptr<PreparedSend> prepared = sender.prepare(message_to(to), {});
            lane.start(*prepared);
            answers << lane.wait().message_id;
        }
        QCOMPARE(answers, (QStringList{QStringLiteral("id-a@example.org"), QStringLiteral("id-b@example.org")}));
        // Inline delivery must run on the caller's own thread, so the inequality is false exactly
        // when background is false.
        QCOMPARE(sender.delivered_on != std::this_thread::get_id(), background);
    }

    // A sender that throws reads as a failed send; nothing leaves the lane's thread.
    void a_throwing_sender_is_a_failure_data() { delivers_in_order_on_the_chosen_thread_data(); }
    void a_throwing_sender_is_a_failure() {
        QFETCH(bool, background);
        ThreadNotingSender sender;
        sender.throws = true;
        TransferLane lane(sender, background);
        const std::unique_ptr<PreparedSend> prepared = sender.prepare(message_to(QStringLiteral("a@example.org")), {});
        lane.start(*prepared);
        const SendResult result = lane.wait();
        // The exception text comes back inside the result, behind a fixed prefix, so the caller
        // handles a throw like any other failed send.
        QVERIFY(!result.success);
        QCOMPARE(result.status, SendStatus::FAILED);
        QCOMPARE(result.error_message, QStringLiteral("Unexpected error: connection object gone"));
    }

    // The headers a queue adds reach the message that is delivered.
    void prepared_message_carries_the_added_headers() {
        ThreadNotingSender sender;
        const std::unique_ptr<PreparedSend> prepared = sender.prepare(
            message_to(QStringLiteral("a@example.org")), {{QStringLiteral("List-Unsubscribe"), QStringLiteral("<x>")}});
        QVERIFY(prepared->message().headers().contains({QStringLiteral("List-Unsubscribe"), QStringLiteral("<x>")}));
    }
};

QTEST_GUILESS_MAIN(TestTransferLane)
#include "test_transfer_lane.moc"
