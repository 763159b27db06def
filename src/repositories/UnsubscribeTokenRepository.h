#pragma once

#include "models/UnsubscribeToken.h"
#include "repositories/BaseRepository.h"

namespace brevlon {

// Unsubscribe tokens. Tokens are secrets: log lines carry only their first 8 characters.
class UnsubscribeTokenRepository : public BaseRepository<UnsubscribeToken> {
  public:
    explicit UnsubscribeTokenRepository(Session& session) : BaseRepository<UnsubscribeToken>(session) {}

    std::optional<UnsubscribeToken> get_by_token(const QString& token);
    // A fresh token for the pair, inserted.
    UnsubscribeToken create_for_send(qint64 subscriber_id, qint64 campaign_id);
    // Null for an unknown token; a used token throws ValidationError("Token has already been used").
    std::optional<UnsubscribeToken> mark_used(const QString& token, const QString& ip_address = QString(),
                                              const QString& user_agent = QString());
    // Newest first.
    std::vector<UnsubscribeToken> get_by_subscriber(qint64 subscriber_id, std::optional<qint64> limit = std::nullopt);
    std::vector<UnsubscribeToken> get_by_campaign(qint64 campaign_id, std::optional<qint64> limit = std::nullopt);
    // Throws DatabaseError when the pair has several tokens.
    std::optional<UnsubscribeToken> get_for_subscriber_campaign(qint64 subscriber_id, qint64 campaign_id);
    std::vector<UnsubscribeToken> get_unused_tokens(std::optional<qint64> limit = std::nullopt);
    qint64 count_used();
    qint64 count_unused();
};

} // namespace brevlon
