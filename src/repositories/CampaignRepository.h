#pragma once

#include "models/Campaign.h"
#include "repositories/BaseRepository.h"

namespace brevlon {

// Campaign look-ups and status moves. Status changes go through the record's
// transition table, so a forbidden move throws the record's ValidationError.
class CampaignRepository : public BaseRepository<Campaign> {
  public:
    explicit CampaignRepository(Session& session) : BaseRepository<Campaign>(session) {}

    // Exact, case-sensitive; throws DatabaseError when several campaigns share the name.
    std::optional<Campaign> find_by_name(const QString& name);
    std::vector<Campaign> get_by_status(CampaignStatus status, std::optional<qint64> limit = std::nullopt,
                                        qint64 offset = 0);
    std::vector<Campaign> get_by_status(const QString& status, std::optional<qint64> limit = std::nullopt,
                                        qint64 offset = 0);
    qint64 count_by_status(CampaignStatus status);
    qint64 count_by_status(const QString& status);
    std::vector<Campaign> get_drafts(std::optional<qint64> limit = std::nullopt);
    std::vector<Campaign> get_scheduled(std::optional<qint64> limit = std::nullopt);
    std::vector<Campaign> get_completed(std::optional<qint64> limit = std::nullopt);
    std::vector<Campaign> get_failed(std::optional<qint64> limit = std::nullopt);
    std::vector<Campaign> get_sending();
    // Scheduled campaigns whose time has come.
    std::vector<Campaign> get_ready_to_send();
    // LIKE patterns as given: the caller supplies the wildcards.
    std::vector<Campaign> search_by_name(const QString& pattern, std::optional<qint64> limit = std::nullopt);
    std::vector<Campaign> search_by_subject(const QString& pattern, std::optional<qint64> limit = std::nullopt);
    // Newest first.
    std::vector<Campaign> get_recent(qint64 limit = 10);

    Campaign create_campaign(const QString& name, const QString& subject, const QString& body,
                             const QString& sendgrid_template_id = QString());
    std::optional<Campaign> schedule_campaign(qint64 campaign_id, const QDateTime& send_time);
    std::optional<Campaign> start_sending(qint64 campaign_id);
    std::optional<Campaign> mark_complete(qint64 campaign_id);
    std::optional<Campaign> mark_failed(qint64 campaign_id);

  private:
    std::optional<Campaign> move_to(qint64 campaign_id, CampaignStatus status);
};

} // namespace brevlon
