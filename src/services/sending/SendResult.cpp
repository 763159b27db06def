/*
 * Builds success and failure results, each stamped with the time it is built, leaving the other
 * kind's text field null.
 */
#include "services/sending/SendResult.h"

#include "utils/DateTimeText.h"

namespace brevlon {

SendResult SendResult::success_result(const QString& message_id, int status_code) {
    SendResult result;
    result.success = true;
    result.status = SendStatus::SUCCESS;
    result.timestamp = utc_now();
    result.message_id = message_id;
    result.status_code = status_code;
    return result;
}

// The status is stored unchecked and must not be SUCCESS, because the success flag is set to false
// whatever is passed.
SendResult SendResult::failure_result(SendStatus status, const QString& error_message, int status_code,
                                      std::optional<QJsonObject> response_body) {
    SendResult result;
    result.success = false;
    result.status = status;
    result.timestamp = utc_now();
    result.error_message = error_message;
    result.status_code = status_code;
    result.response_body = std::move(response_body);
    return result;
}

} // namespace brevlon
