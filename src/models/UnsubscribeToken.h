#pragma once

#include "models/Record.h"

namespace brevlon {

// The per-message secret that makes one unsubscribe link personal.
class UnsubscribeToken : public Record {
  public:
    static constexpr int USER_AGENT_MAX = 500;

    // Carries a freshly generated token.
    UnsubscribeToken();
    UnsubscribeToken(qint64 subscriber_id, qint64 campaign_id);

    // 32 bytes from the system's secure random source, unpadded URL-safe Base64 (43 characters).
    static QString generate_token();
    static UnsubscribeToken create_for_send(qint64 subscriber_id, qint64 campaign_id);

    qint64 subscriber_id() const { return subscriber_id_; }
    void set_subscriber_id(qint64 value) { subscriber_id_ = value; }
    qint64 campaign_id() const { return campaign_id_; }
    void set_campaign_id(qint64 value) { campaign_id_ = value; }
    const QString& token() const { return token_; }
    void set_token(const QString& value) { token_ = value; }
    const std::optional<QDateTime>& used_at() const { return used_at_; }
    void set_used_at(const std::optional<QDateTime>& value) { used_at_ = value; }
    const QString& ip_address() const { return ip_address_; }
    void set_ip_address(const QString& value) { ip_address_ = value; }
    const QString& user_agent() const { return user_agent_; }
    void set_user_agent(const QString& value) { user_agent_ = value.left(USER_AGENT_MAX); }

    bool is_used() const { return used_at_.has_value(); }
    bool is_valid() const { return !is_used(); }
    // Throws ValidationError("Token has already been used") when used before.
    void mark_used(const QString& ip_address = QString(), const QString& user_agent = QString());
    QString get_unsubscribe_url(const QString& base_url) const;
    // The first characters only: the whole token is a secret and never logged.
    QString log_prefix() const { return token_.left(8) + QStringLiteral("..."); }

    QString display_text() const;
    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("UnsubscribeToken"); }
    static QString table_name() { return QStringLiteral("unsubscribe_tokens"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    qint64 subscriber_id_ = 0;
    qint64 campaign_id_ = 0;
    QString token_;
    std::optional<QDateTime> used_at_;
    QString ip_address_;
    QString user_agent_;
};

} // namespace brevlon
