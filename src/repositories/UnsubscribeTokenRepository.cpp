#include "repositories/UnsubscribeTokenRepository.h"

namespace brevlon {

namespace {

const QString NEWEST_FIRST = QStringLiteral("created_at DESC, id DESC");

QString prefix(const QString& token) {
    return token.left(8) + QStringLiteral("...");
}

} // namespace

std::optional<UnsubscribeToken> UnsubscribeTokenRepository::get_by_token(const QString& token) {
    logger().debug(QStringLiteral("Finding unsubscribe token: %1").arg(prefix(token)));
    return one_where(QStringLiteral("token = ?"), {token});
}

UnsubscribeToken UnsubscribeTokenRepository::create_for_send(qint64 subscriber_id, qint64 campaign_id) {
    UnsubscribeToken token = UnsubscribeToken::create_for_send(subscriber_id, campaign_id);
    create(token);
    return token;
}

std::optional<UnsubscribeToken> UnsubscribeTokenRepository::mark_used(const QString& token, const QString& ip_address,
                                                                      const QString& user_agent) {
    std::optional<UnsubscribeToken> record = get_by_token(token);
    if (!record) {
        logger().warning(QStringLiteral("Token not found: %1").arg(prefix(token)));
        return std::nullopt;
    }
    record->mark_used(ip_address, user_agent);
    update(*record);
    return record;
}

std::vector<UnsubscribeToken> UnsubscribeTokenRepository::get_by_subscriber(qint64 subscriber_id,
                                                                            std::optional<qint64> limit) {
    return list_where(QStringLiteral("subscriber_id = ?"), {subscriber_id}, NEWEST_FIRST, limit);
}

std::vector<UnsubscribeToken> UnsubscribeTokenRepository::get_by_campaign(qint64 campaign_id,
                                                                          std::optional<qint64> limit) {
    return list_where(QStringLiteral("campaign_id = ?"), {campaign_id}, NEWEST_FIRST, limit);
}

std::optional<UnsubscribeToken> UnsubscribeTokenRepository::get_for_subscriber_campaign(qint64 subscriber_id,
                                                                                        qint64 campaign_id) {
    return one_where(QStringLiteral("subscriber_id = ? AND campaign_id = ?"), {subscriber_id, campaign_id});
}

std::vector<UnsubscribeToken> UnsubscribeTokenRepository::get_unused_tokens(std::optional<qint64> limit) {
    return list_where(QStringLiteral("used_at IS NULL"), {}, NEWEST_FIRST, limit);
}

qint64 UnsubscribeTokenRepository::count_used() {
    return count_where(QStringLiteral("used_at IS NOT NULL"), {});
}

qint64 UnsubscribeTokenRepository::count_unused() {
    return count_where(QStringLiteral("used_at IS NULL"), {});
}

} // namespace brevlon
