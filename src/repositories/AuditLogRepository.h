#pragma once

#include "models/AuditLog.h"
#include "repositories/BaseRepository.h"

namespace brevlon {

// The audit trail: insert and read only. Inheriting privately keeps update and
// delete out of reach, so the trail cannot be changed or shortened through here.
class AuditLogRepository : private BaseRepository<AuditLog> {
  public:
    explicit AuditLogRepository(Session& session) : BaseRepository<AuditLog>(session) {}

    AuditLog log(AuditActionType action, const QString& table, std::optional<qint64> record_id = std::nullopt,
                 const std::optional<nlohmann::ordered_json>& details = std::nullopt,
                 const QString& user_context = QString());
    AuditLog log(const QString& action, const QString& table, std::optional<qint64> record_id = std::nullopt,
                 const std::optional<nlohmann::ordered_json>& details = std::nullopt,
                 const QString& user_context = QString());
    // Details "email" first; an "email" among the extras replaces it.
    AuditLog log_subscriber_added(qint64 subscriber_id, const QString& email,
                                  const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());
    AuditLog log_subscriber_updated(qint64 subscriber_id, const nlohmann::ordered_json& before,
                                    const nlohmann::ordered_json& after);
    AuditLog log_subscriber_deleted(qint64 subscriber_id, const QString& email);
    AuditLog log_campaign_sent(qint64 campaign_id, qint64 recipient_count,
                               const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());
    AuditLog log_unsubscribe(qint64 subscriber_id, std::optional<qint64> campaign_id, const QString& email);

    using BaseRepository<AuditLog>::get_by_id;
    using BaseRepository<AuditLog>::count;
    // Newest first.
    std::vector<AuditLog> get_by_record(const QString& table, qint64 record_id);
    // A limit of 0 means no limit.
    std::vector<AuditLog> get_by_action(AuditActionType action, qint64 limit = 0);
    // Both bounds included; an empty list means every action. Newest first.
    std::vector<AuditLog> get_by_date_range(const QDateTime& start, const QDateTime& end,
                                            const QList<AuditActionType>& actions = {});
    QList<QVariantMap> export_for_compliance(const QDateTime& start, const QDateTime& end);
    qint64 count_by_action(AuditActionType action);
};

} // namespace brevlon
