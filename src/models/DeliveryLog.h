#pragma once

#include "models/DeliveryStatus.h"
#include "models/Record.h"

namespace brevlon {

// The record of one campaign for one recipient, from queuing to engagement.
class DeliveryLog : public Record {
  public:
    // Starts queued, stamped now.
    DeliveryLog();
    DeliveryLog(qint64 campaign_id, qint64 subscriber_id);

    qint64 campaign_id() const { return campaign_id_; }
    void set_campaign_id(qint64 value) { campaign_id_ = value; }
    qint64 subscriber_id() const { return subscriber_id_; }
    void set_subscriber_id(qint64 value) { subscriber_id_ = value; }
    const QString& sendgrid_message_id() const { return sendgrid_message_id_; }
    void set_sendgrid_message_id(const QString& value) { sendgrid_message_id_ = value; }
    const QDateTime& timestamp() const { return timestamp_; }
    void set_timestamp(const QDateTime& value) { timestamp_ = value; }
    const QString& error_message() const { return error_message_; }
    void set_error_message(const QString& value) { error_message_ = value; }

    // The stored value. Setting checks the value only, never the transition table.
    const QString& status() const { return status_; }
    void set_status(DeliveryStatus value) { status_ = enum_value(value); }
    void set_status(const QString& value);

    DeliveryStatus get_status() const;
    bool can_transition_to(DeliveryStatus target) const;
    // Throws ValidationError when the table does not allow the move. Stamps the
    // time; a non-empty error message replaces the stored one.
    void transition_to(DeliveryStatus target, const QString& error_message = QString());
    // Keeps the id even when the move to sent is refused.
    void mark_sent(const QString& message_id);
    void mark_delivered() { transition_to(DeliveryStatus::DELIVERED); }
    void mark_opened() { transition_to(DeliveryStatus::OPENED); }
    void mark_clicked() { transition_to(DeliveryStatus::CLICKED); }
    void mark_bounced(const QString& reason) { transition_to(DeliveryStatus::BOUNCED, reason); }
    void mark_failed(const QString& reason) { transition_to(DeliveryStatus::FAILED, reason); }
    bool is_terminal() const;
    bool is_successful() const;

    QString display_text() const;
    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("DeliveryLog"); }
    static QString table_name() { return QStringLiteral("delivery_logs"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    qint64 campaign_id_ = 0;
    qint64 subscriber_id_ = 0;
    QString sendgrid_message_id_;
    QString status_ = QStringLiteral("queued");
    QDateTime timestamp_;
    QString error_message_;
};

} // namespace brevlon
