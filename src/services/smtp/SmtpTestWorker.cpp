/*
 * Wraps one blocking connection test so that run() answers with a finished signal even when the
 * test throws.
 */
#include "services/smtp/SmtpTestWorker.h"

#include "services/smtp/SMTPSender.h"

namespace brevlon {

SmtpTestWorker::SmtpTestWorker(SMTPConfig config, QObject* parent) : QObject(parent), config_(std::move(config)) {
    // cancel_flag() therefore never returns null, and config copies share this flag.
    if (!config_.cancel)
        config_.cancel = std::make_shared<std::atomic_bool>(false);
}

void SmtpTestWorker::run() {
    bool success = false;
    QString message;
    try {
        std::tie(success, message) = SMTPSender(config_).test_connection();
    } catch (...) {
        message = QStringLiteral("Connection failed: unexpected error");
    }
    emit finished(success, message);
}

} // namespace brevlon
