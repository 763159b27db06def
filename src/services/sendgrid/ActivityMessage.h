#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

namespace brevlon {

// One message as the provider's message-activity API reports it.
struct ActivityMessage {
    QString msg_id;
    QString from_email;
    QString to_email;
    QString subject;
    QString status = QStringLiteral("unknown");
    std::optional<QDateTime> last_event_time; // null when missing or not ISO 8601
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    qint64 opens_count = 0;
    qint64 clicks_count = 0;

    // Null when the element is not an object.
    static std::optional<ActivityMessage> from_json(const nlohmann::ordered_json& element);
};

// An ISO 8601 date-time ("Z" read as UTC, no zone read as UTC) as a UTC time;
// null when the text is not one.
std::optional<QDateTime> parse_iso_time(const QString& text);

} // namespace brevlon
