/*
 * Holds one recipient event as plain values, with type and bounce type kept as text instead of
 * enumerators. The string setters check that text against the enumeration names, while the
 * enumerator overloads need no check because they produce the name themselves. The column
 * functions supply what Record asks of each record type, and load_columns() fills the members
 * without going through the setters.
 */
#pragma once

#include "models/BounceType.h"
#include "models/EmailEventType.h"
#include "models/Record.h"

#include <nlohmann/json_fwd.hpp>

namespace brevlon {

// One delivery or engagement event the provider reported for one recipient.
class EmailEvent : public Record {
  public:
    // Leaves type and address null and the time invalid, so the object has to be filled by setters
    // or load_columns() before it describes an event.
    EmailEvent() = default;
    // Runs the type and address checks. Throws ValidationError.
    EmailEvent(qint64 campaign_id, const QString& email, const QString& event_type, const QDateTime& event_timestamp);

    // Builds (does not save) an event from a provider event payload. Throws
    // ValidationError when the payload's type, bounce type or address fails its check.
    static EmailEvent from_sendgrid_webhook(const nlohmann::ordered_json& payload, qint64 campaign_id,
                                            std::optional<qint64> subscriber_id = std::nullopt);

    qint64 campaign_id() const { return campaign_id_; }
    void set_campaign_id(qint64 value) { campaign_id_ = value; }
    const std::optional<qint64>& subscriber_id() const { return subscriber_id_; }
    void set_subscriber_id(const std::optional<qint64>& value) { subscriber_id_ = value; }
    const QString& event_type() const { return event_type_; }
    void set_event_type(EmailEventType value) { event_type_ = enum_value(value); }
    // Throws ValidationError unless the text is exactly one of the type names.
    void set_event_type(const QString& value);
    const QDateTime& event_timestamp() const { return event_timestamp_; }
    void set_event_timestamp(const QDateTime& value) { event_timestamp_ = value; }
    const QString& email() const { return email_; }
    // Trims and lower-cases; throws ValidationError when nothing is left.
    void set_email(const QString& value);
    const QString& sg_event_id() const { return sg_event_id_; }
    void set_sg_event_id(const QString& value) { sg_event_id_ = value; }
    const QString& sg_message_id() const { return sg_message_id_; }
    void set_sg_message_id(const QString& value) { sg_message_id_ = value; }
    const QString& url() const { return url_; }
    void set_url(const QString& value) { url_ = value; }
    const QString& user_agent() const { return user_agent_; }
    void set_user_agent(const QString& value) { user_agent_ = value; }
    const QString& ip() const { return ip_; }
    void set_ip(const QString& value) { ip_ = value; }
    // Null QString when there is none.
    const QString& bounce_type() const { return bounce_type_; }
    void set_bounce_type(BounceType value) { bounce_type_ = enum_value(value); }
    void set_bounce_type(const QString& value); // a null QString clears it
    const QString& bounce_reason() const { return bounce_reason_; }
    void set_bounce_reason(const QString& value) { bounce_reason_ = value; }
    const QString& raw_payload() const { return raw_payload_; }
    void set_raw_payload(const QString& value) { raw_payload_ = value; }

    // True for open and click.
    bool is_engagement() const;
    // True for bounce, spamreport, unsubscribe and dropped. Types such as deferred are in neither
    // group, so a false here does not imply engagement.
    bool is_negative() const;

    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("EmailEvent"); }
    static QString table_name() { return QStringLiteral("email_events"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    qint64 campaign_id_ = 0;
    // Empty when no subscriber is linked; saved as NULL.
    std::optional<qint64> subscriber_id_;
    // Text, so that a row with an unrecognised type can still be loaded and shown.
    QString event_type_;
    QDateTime event_timestamp_;
    QString email_;
    // From here down, a null QString means the value is absent and is saved as NULL, whereas an
    // empty string is saved as text.
    QString sg_event_id_;
    QString sg_message_id_;
    QString url_;
    QString user_agent_;
    QString ip_;
    QString bounce_type_;
    QString bounce_reason_;
    // JSON text of the full payload when built from a webhook; otherwise null unless set or
    // loaded.
    QString raw_payload_;
};

} // namespace brevlon
