/*
 * Writes audit entries and reads them back for one record, one action or a time range. The
 * specific log methods build a JSON details object and pass through the enum overload of log to
 * the text overload, which creates the entry and inserts it. Queries go through the base's
 * list_where with bound values, and the export turns a date-range result into plain maps. Nothing
 * here commits, so an entry lasts only if the session's owner commits it.
 */
#include "repositories/AuditLogRepository.h"

#include "models/JsonText.h"

namespace brevlon {

namespace {

// The id settles the order of entries that carry the same timestamp, with the later insert first.
const QString NEWEST_FIRST = QStringLiteral("timestamp DESC, id DESC");

// JSON strings of this library must be UTF-8, which is what toStdString produces.
std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

AuditLog AuditLogRepository::log(AuditActionType action, const QString& table, std::optional<qint64> record_id,
                                 const std::optional<nlohmann::ordered_json>& details, const QString& user_context) {
    return log(enum_value(action), table, record_id, details, user_context);
}

AuditLog AuditLogRepository::log(const QString& action, const QString& table, std::optional<qint64> record_id,
                                 const std::optional<nlohmann::ordered_json>& details, const QString& user_context) {
    // The entry is built first and then inserted. insert fills in its id and times, so the
    // returned copy is the stored record.
    AuditLog entry = AuditLog::create(action, table, record_id, details, user_context);
    insert(entry);
    // Passing the three texts to one arg call replaces them in a single pass, so a percent sign
    // within one of them is not taken for a placeholder. Without a record id the text ends in
    // "#-".
    logger().info(QStringLiteral("Audit entry created: %1 on %2#%3")
                      .arg(entry.action_type(), table, record_id ? QString::number(*record_id) : QStringLiteral("-")));
    return entry;
}

AuditLog AuditLogRepository::log_subscriber_added(qint64 subscriber_id, const QString& email,
                                                  const nlohmann::ordered_json& extra) {
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
    details["email"] = utf8(email);
    // Anything but a JSON object is skipped without an error, and the entry then has the email
    // alone.
    if (extra.is_object())
        for (const auto& [key, value] : extra.items())
            details[key] = value;
    return log(AuditActionType::SUBSCRIBER_ADDED, QStringLiteral("subscribers"), subscriber_id, details);
}

AuditLog AuditLogRepository::log_subscriber_updated(qint64 subscriber_id, const nlohmann::ordered_json& before,
                                                    const nlohmann::ordered_json& after) {
    // Both states are stored whole, as the caller gives them; no difference is worked out here.
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
    details["before"] = before;
    details["after"] = after;
    return log(AuditActionType::SUBSCRIBER_UPDATED, QStringLiteral("subscribers"), subscriber_id, details);
}

AuditLog AuditLogRepository::log_subscriber_deleted(qint64 subscriber_id, const QString& email) {
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
    details["email"] = utf8(email);
    return log(AuditActionType::SUBSCRIBER_DELETED, QStringLiteral("subscribers"), subscriber_id, details);
}

AuditLog AuditLogRepository::log_campaign_sent(qint64 campaign_id, qint64 recipient_count,
                                               const nlohmann::ordered_json& extra) {
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
    details["recipient_count"] = recipient_count;
    // Extras are added after the count, so a "recipient_count" among them replaces the argument.
    if (extra.is_object())
        for (const auto& [key, value] : extra.items())
            details[key] = value;
    return log(AuditActionType::CAMPAIGN_SENT, QStringLiteral("campaigns"), campaign_id, details);
}

AuditLog AuditLogRepository::log_unsubscribe(qint64 subscriber_id, std::optional<qint64> campaign_id,
                                             const QString& email) {
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
    details["email"] = utf8(email);
    // The key is written even without a campaign, as an explicit JSON null, so readers can tell
    // "no campaign" from a field left out.
    details["campaign_id"] = campaign_id ? nlohmann::ordered_json(*campaign_id) : nlohmann::ordered_json(nullptr);
    // The entry is filed under the subscriber. The campaign appears in the details only, so
    // get_by_record for the campaign does not find it.
    return log(AuditActionType::UNSUBSCRIBE_PROCESSED, QStringLiteral("subscribers"), subscriber_id, details);
}

std::vector<AuditLog> AuditLogRepository::get_by_record(const QString& table, qint64 record_id) {
    return list_where(QStringLiteral("affected_table = ? AND affected_record_id = ?"), {table, record_id},
                      NEWEST_FIRST);
}

std::vector<AuditLog> AuditLogRepository::get_by_action(AuditActionType action, qint64 limit) {
    // Negative limits are treated like 0 and also return all matches.
    return list_where(QStringLiteral("action_type = ?"), {enum_value(action)}, NEWEST_FIRST,
                      limit > 0 ? std::optional<qint64>(limit) : std::nullopt);
}

std::vector<AuditLog> AuditLogRepository::get_by_date_range(const QDateTime& start, const QDateTime& end,
                                                            const QList<AuditActionType>& actions) {
    // The bounds are converted with the same function that writes stored times, since the database
    // compares them as text. A start later than the end matches nothing.
    QString where = QStringLiteral("timestamp >= ? AND timestamp <= ?");
    QVariantList params{to_db_text(start), to_db_text(end)};
    if (!actions.isEmpty()) {
        QStringList marks;
        for (AuditActionType action : actions) {
            // One placeholder is added per action, in step with its value: two actions give
            // "action_type IN (?, ?)" and four bound values in all, the dates first.
            marks << QStringLiteral("?");
            params << enum_value(action);
        }
        where += QStringLiteral(" AND action_type IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    return list_where(where, params, NEWEST_FIRST);
}

QList<QVariantMap> AuditLogRepository::export_for_compliance(const QDateTime& start, const QDateTime& end) {
    QList<QVariantMap> rows;
    // No action list is passed, so every action type in the range is exported, newest first.
    for (const AuditLog& entry : get_by_date_range(start, end)) {
        QVariantMap row;
        row.insert(QStringLiteral("id"), id_or_null(entry.id()));
        row.insert(QStringLiteral("timestamp"), iso_or_null(entry.timestamp()));
        row.insert(QStringLiteral("action_type"), entry.action_type());
        row.insert(QStringLiteral("affected_table"), entry.affected_table());
        row.insert(QStringLiteral("affected_record_id"), id_or_null(entry.affected_record_id()));
        // Details are exported as structured values rather than as their stored JSON text.
        row.insert(QStringLiteral("details"), JsonText::to_variant(entry.get_details()));
        row.insert(QStringLiteral("user_context"), text_or_null(entry.user_context()));
        rows << row;
    }
    return rows;
}

qint64 AuditLogRepository::count_by_action(AuditActionType action) {
    return count_where(QStringLiteral("action_type = ?"), {enum_value(action)});
}

} // namespace brevlon
