#pragma once

#include "models/EmailEvent.h"
#include "repositories/BaseRepository.h"

#include <QMap>

namespace brevlon {

// Look-ups, counts and bulk removal of provider events. Lists are newest first
// unless a comment says otherwise; null or 0 filters are not applied.
class EmailEventRepository : public BaseRepository<EmailEvent> {
  public:
    // The optional columns of create_event.
    struct Extras {
        std::optional<qint64> subscriber_id{};
        QString sg_event_id{};
        QString sg_message_id{};
        QString url{};
        QString user_agent{};
        QString ip{};
        std::optional<BounceType> bounce_type{};
        QString bounce_reason{};
        QString raw_payload{};
    };

    explicit EmailEventRepository(Session& session) : BaseRepository<EmailEvent>(session) {}

    std::optional<EmailEvent> get_by_sg_event_id(const QString& sg_event_id);
    // Oldest first.
    std::vector<EmailEvent> get_by_sg_message_id(const QString& sg_message_id);
    std::vector<EmailEvent> get_by_campaign(qint64 campaign_id, std::optional<EmailEventType> type = std::nullopt,
                                            qint64 limit = 0);
    std::vector<EmailEvent> get_by_subscriber(qint64 subscriber_id, std::optional<EmailEventType> type = std::nullopt);
    // The address is lower-cased, not trimmed.
    std::vector<EmailEvent> get_by_email(const QString& email, std::optional<EmailEventType> type = std::nullopt);
    // Both bounds included; oldest first. A campaign id of 0 means all campaigns.
    std::vector<EmailEvent> get_in_date_range(const QDateTime& start, const QDateTime& end,
                                              std::optional<qint64> campaign_id = std::nullopt,
                                              std::optional<EmailEventType> type = std::nullopt);
    // Sees events added earlier in the same unit of work.
    bool exists_by_sg_event_id(const QString& sg_event_id);
    // Stored event type -> rows; types without rows are absent.
    QMap<QString, qint64> get_campaign_event_counts(qint64 campaign_id);
    qint64 get_unique_opens(qint64 campaign_id);
    qint64 get_unique_clicks(qint64 campaign_id);
    std::vector<EmailEvent> get_bounces(std::optional<qint64> campaign_id = std::nullopt,
                                        std::optional<BounceType> bounce_type = std::nullopt);
    std::optional<EmailEvent> get_latest_event_for_message(const QString& sg_message_id);

    // Builds (checks apply) and inserts the event.
    EmailEvent create_event(qint64 campaign_id, const QString& email, EmailEventType type,
                            const QDateTime& event_timestamp, const Extras& extras);
    EmailEvent create_event(qint64 campaign_id, const QString& email, EmailEventType type,
                            const QDateTime& event_timestamp) {
        return create_event(campaign_id, email, type, event_timestamp, Extras());
    }
    // One bulk DELETE; returns the number of rows removed.
    qint64 delete_campaign_events(qint64 campaign_id);

  private:
    qint64 unique_addresses(qint64 campaign_id, EmailEventType type);
};

} // namespace brevlon
