#pragma once

#include "services/sending/SendStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace brevlon {

// Outcome of one send attempt. Senders return it instead of throwing.
struct SendResult {
    bool success = false;
    SendStatus status = SendStatus::FAILED;
    QDateTime timestamp;
    QString message_id;    // null when none
    int status_code = 0;   // the provider's HTTP status, 250 for SMTP, 0 without an answer
    QString error_message; // null on success
    std::optional<QJsonObject> response_body;

    static SendResult success_result(const QString& message_id, int status_code = 202);
    static SendResult failure_result(SendStatus status, const QString& error_message, int status_code = 0,
                                     std::optional<QJsonObject> response_body = std::nullopt);
};

} // namespace brevlon
