/*
 * Reads one JSON element of the activity answer into an ActivityMessage, with a default where a
 * key is missing or null. Times pass through parse_iso_time, which the poller also uses for single
 * events.
 */
#include "services/sendgrid/ActivityMessage.h"

#include "models/JsonText.h"

namespace brevlon {

std::optional<QDateTime> parse_iso_time(const QString& text) {
    // A bare date would also parse, so a full time is required: 2024-05-01T10:20:30 has 19
    // characters and its T at index 10.
    if (text.size() < 19 || text.at(10) != QLatin1Char('T'))
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // Qt marks a text without a zone as local time. The label is changed without converting, so
    // 10:00 stays 10:00.
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeSpec(Qt::UTC);
    return time.toUTC();
}

std::optional<ActivityMessage> ActivityMessage::from_json(const nlohmann::ordered_json& element) {
    if (!element.is_object())
        return std::nullopt;
    auto text = [&element](const char* key, const QString& missing = QString()) {
        const auto it = element.find(key);
        return it == element.end() || it->is_null() ? missing : JsonText::text_of(*it);
    };
    auto count = [&element](const char* key) -> qint64 {
        const auto it = element.find(key);
        // Negative, fractional or textual counts become 0.
        return it != element.end() && it->is_number_integer() ? std::max<qint64>(0, it->get<qint64>()) : 0;
    };
    ActivityMessage message;
    message.msg_id = text("msg_id", QStringLiteral(""));
    message.from_email = text("from_email", QStringLiteral(""));
    message.to_email = text("to_email", QStringLiteral(""));
    message.subject = text("subject", QStringLiteral(""));
    message.status = text("status", QStringLiteral("unknown"));
    message.last_event_time = parse_iso_time(text("last_event_time"));
    // Anything but an array leaves the default empty array, so callers can loop without a check.
    if (const auto it = element.find("events"); it != element.end() && it->is_array())
        message.events = *it;
    message.opens_count = count("opens_count");
    message.clicks_count = count("clicks_count");
    return message;
}

} // namespace brevlon
