/*
 * Finds campaigns by name, status, text or due time, and moves them through their states. The
 * status getters all end in the text overload of get_by_status, which returns rows by ascending
 * id. Status changes load the campaign, let the model apply the change and then write the whole
 * record back with update. As in the base class, nothing is committed here.
 */
#include "repositories/CampaignRepository.h"

namespace brevlon {

// Expects names to be unique: a second campaign with the same name makes one_where throw
// DatabaseError instead of picking one.
std::optional<Campaign> CampaignRepository::find_by_name(const QString& name) {
    return one_where(QStringLiteral("name = ?"), {name});
}

std::vector<Campaign> CampaignRepository::get_by_status(CampaignStatus status, std::optional<qint64> limit,
                                                        qint64 offset) {
    return get_by_status(enum_value(status), limit, offset);
}

std::vector<Campaign> CampaignRepository::get_by_status(const QString& status, std::optional<qint64> limit,
                                                        qint64 offset) {
    return list_where(QStringLiteral("status = ?"), {status}, QStringLiteral("id"), limit, offset);
}

qint64 CampaignRepository::count_by_status(CampaignStatus status) {
    return count_by_status(enum_value(status));
}

qint64 CampaignRepository::count_by_status(const QString& status) {
    return count_where(QStringLiteral("status = ?"), {status});
}

std::vector<Campaign> CampaignRepository::get_drafts(std::optional<qint64> limit) {
    return get_by_status(CampaignStatus::DRAFT, limit);
}

// Includes campaigns whose time is still to come; get_ready_to_send gives only the due ones.
std::vector<Campaign> CampaignRepository::get_scheduled(std::optional<qint64> limit) {
    return get_by_status(CampaignStatus::SCHEDULED, limit);
}

std::vector<Campaign> CampaignRepository::get_completed(std::optional<qint64> limit) {
    return get_by_status(CampaignStatus::SENT, limit);
}

std::vector<Campaign> CampaignRepository::get_failed(std::optional<qint64> limit) {
    return get_by_status(CampaignStatus::FAILED, limit);
}

std::vector<Campaign> CampaignRepository::get_sending() {
    return get_by_status(CampaignStatus::SENDING);
}

std::vector<Campaign> CampaignRepository::get_ready_to_send() {
    // Stored times are fixed-width text, so text order is time order.
    return list_where(QStringLiteral("status = ? AND scheduled_for IS NOT NULL AND scheduled_for <= ?"),
                      {enum_value(CampaignStatus::SCHEDULED), to_db_text(utc_now())});
}

// The caller supplies the wildcards: "%news%" finds the word anywhere in the name, while "news"
// without them has to match the whole name.
std::vector<Campaign> CampaignRepository::search_by_name(const QString& pattern, std::optional<qint64> limit) {
    return list_where(QStringLiteral("name LIKE ?"), {pattern}, QStringLiteral("id"), limit);
}

std::vector<Campaign> CampaignRepository::search_by_subject(const QString& pattern, std::optional<qint64> limit) {
    return list_where(QStringLiteral("subject LIKE ?"), {pattern}, QStringLiteral("id"), limit);
}

// The id breaks ties between equal creation times. A limit of 0 returns no rows here.
std::vector<Campaign> CampaignRepository::get_recent(qint64 limit) {
    return list_where(QString(), {}, QStringLiteral("created_at DESC, id DESC"), limit);
}

Campaign CampaignRepository::create_campaign(const QString& name, const QString& subject, const QString& body,
                                             const QString& sendgrid_template_id) {
    Campaign campaign(name, subject, body);
    campaign.set_sendgrid_template_id(sendgrid_template_id);
    // create fills the id into the local object, so the returned campaign can be passed on by id
    // at once.
    create(campaign);
    return campaign;
}

std::optional<Campaign> CampaignRepository::schedule_campaign(qint64 campaign_id, const QDateTime& send_time) {
    std::optional<Campaign> campaign = get_by_id(campaign_id);
    if (!campaign) {
        logger().warning(QStringLiteral("Cannot schedule campaign: not found id=%1").arg(campaign_id));
        return std::nullopt;
    }
    // The change is made on the loaded copy first. If it throws, update is not reached and the
    // stored row stays as it was.
    campaign->schedule(send_time);
    update(*campaign);
    return campaign;
}

// Shared path of start_sending, mark_complete and mark_failed. An unknown id gives an empty result
// without a log line, unlike schedule_campaign, so callers have to test the result.
std::optional<Campaign> CampaignRepository::move_to(qint64 campaign_id, CampaignStatus status) {
    std::optional<Campaign> campaign = get_by_id(campaign_id);
    if (!campaign)
        return std::nullopt;
    // Runs before update, so an exception from the model keeps the new status out of the database.
    campaign->transition_to(status);
    update(*campaign);
    return campaign;
}

std::optional<Campaign> CampaignRepository::start_sending(qint64 campaign_id) {
    return move_to(campaign_id, CampaignStatus::SENDING);
}

std::optional<Campaign> CampaignRepository::mark_complete(qint64 campaign_id) {
    return move_to(campaign_id, CampaignStatus::SENT);
}

std::optional<Campaign> CampaignRepository::mark_failed(qint64 campaign_id) {
    return move_to(campaign_id, CampaignStatus::FAILED);
}

} // namespace brevlon
