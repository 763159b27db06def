/*
 * Runs a connection test and then three tracking queries on one client, one after the other, in
 * the thread that calls run(). Each path ends in the finished signal.
 */
#include "services/sendgrid/SendGridTestWorker.h"

#include "services/sendgrid/SendGridClient.h"

namespace brevlon {

SendGridTestWorker::SendGridTestWorker(ClientConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)) {}

void SendGridTestWorker::run() {
    try {
        SendGridClient client(config_);
        const auto [connected, message] = client.test_connection();
        if (!connected) {
            // The test ran and was answered with a failure, so error stays false and the tracking
            // states remain unknown.
            emit finished(false, message, UNKNOWN, UNKNOWN, UNKNOWN, false);
            return;
        }
        const int subscription = client.get_subscription_tracking_status().first ? ON : OFF;
        const int clicks = client.get_click_tracking_status().first ? ON : OFF;
        const int opens = client.get_open_tracking_status().first ? ON : OFF;
        emit finished(true, message, subscription, clicks, opens, false);
    } catch (const std::exception& e) {
        emit finished(false, QString::fromUtf8(e.what()), UNKNOWN, UNKNOWN, UNKNOWN, true);
    } catch (...) {
        // An exception must not leave a slot started by a thread's event loop.
        emit finished(false, QStringLiteral("unexpected error"), UNKNOWN, UNKNOWN, UNKNOWN, true);
    }
}

} // namespace brevlon
