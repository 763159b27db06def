/*
 * Holds one campaign's content, its optional links to a template and a segment, and its sending
 * state. Plain setters store what they are given, while the subject and the text status are
 * checked. Code that moves a campaign through its life should use schedule() and transition_to(),
 * since they apply the transition table and keep the times in step. The static table and column
 * functions, with column_values() and load_columns(), describe its database row.
 */
#pragma once

#include "models/CampaignStatus.h"
#include "models/Record.h"

namespace brevlon {

// One e-mail written once and sent to many subscribers.
class Campaign : public Record {
  public:
    // Leaves the subject empty without running its check, so an object can be created first and
    // then filled by load_columns().
    Campaign() = default;
    // Runs the subject check. Throws ValidationError.
    Campaign(const QString& name, const QString& subject, const QString& body);

    const QString& name() const { return name_; }
    void set_name(const QString& value) { name_ = value; }
    const QString& subject() const { return subject_; }
    // Stores the trimmed text; throws ValidationError if it is empty or too long, keeping the old
    // subject.
    void set_subject(const QString& value);
    const QString& body() const { return body_; }
    void set_body(const QString& value) { body_ = value; }
    const QString& content_data() const { return content_data_; }
    void set_content_data(const QString& value) { content_data_ = value; }
    const QString& sendgrid_template_id() const { return sendgrid_template_id_; }
    void set_sendgrid_template_id(const QString& value) { sendgrid_template_id_ = value; }
    const std::optional<qint64>& template_id() const { return template_id_; }
    void set_template_id(const std::optional<qint64>& value) { template_id_ = value; }
    const std::optional<qint64>& segment_id() const { return segment_id_; }
    void set_segment_id(const std::optional<qint64>& value) { segment_id_ = value; }
    const QString& from_email() const { return from_email_; }
    void set_from_email(const QString& value) { from_email_ = value; }
    const QString& from_name() const { return from_name_; }
    void set_from_name(const QString& value) { from_name_ = value; }
    const std::optional<QDateTime>& scheduled_for() const { return scheduled_for_; }
    // Does not require a future time or touch the status, unlike schedule().
    void set_scheduled_for(const std::optional<QDateTime>& value) { scheduled_for_ = value; }
    const std::optional<QDateTime>& sent_at() const { return sent_at_; }
    void set_sent_at(const std::optional<QDateTime>& value) { sent_at_ = value; }

    // The stored value. Setting checks the value only, never the transition table.
    const QString& status() const { return status_; }
    void set_status(CampaignStatus value) { status_ = enum_value(value); }
    void set_status(const QString& value);

    // Throws ValidationError when the stored text names no known status.
    CampaignStatus get_status() const;
    bool can_transition_to(CampaignStatus target) const;
    // Throws ValidationError when the table does not allow the move.
    void transition_to(CampaignStatus target);
    // Throws ValidationError for a time not in the future or a status that cannot be scheduled.
    void schedule(const QDateTime& send_time);
    bool is_ready_to_send() const;
    // Only a draft qualifies; a scheduled or failed campaign can be moved back to draft first.
    bool is_editable() const { return status_ == enum_value(CampaignStatus::DRAFT); }

    QString display_text() const { return name_ + QStringLiteral(": ") + subject_; }
    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("Campaign"); }
    static QString table_name() { return QStringLiteral("campaigns"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    QString name_;
    QString subject_;
    QString body_;
    QString content_data_;
    QString sendgrid_template_id_;
    std::optional<qint64> template_id_;
    std::optional<qint64> segment_id_;
    QString from_email_;
    QString from_name_;
    // Stays set when the campaign returns to draft; is_ready_to_send() ignores it unless the
    // status is scheduled.
    std::optional<QDateTime> scheduled_for_;
    std::optional<QDateTime> sent_at_;
    // Must equal the name of CampaignStatus::DRAFT, because is_editable() and the transition
    // lookup compare this text.
    QString status_ = QStringLiteral("draft");
};

} // namespace brevlon
