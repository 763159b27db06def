/*
 * Holds the state of one planned send: when it should run, how it repeats, how far it has got and
 * what went wrong. Recurrence and status are kept as text, the form in which they are stored, and
 * are compared through enum_value. The mark methods and setters change only this object in memory;
 * columns, column_values and load_columns describe its database row.
 */
#pragma once

#include "models/Record.h"
#include "models/RecurrenceType.h"
#include "models/ScheduleStatus.h"

namespace brevlon {

// One planned send of a campaign at a UTC moment. A recurring series is a
// chain of these rows, the next one created after each run.
class ScheduledCampaign : public Record {
  public:
    // Leaves campaign_id at 0 and the scheduled time invalid, so the object is not due until a
    // time is set.
    ScheduledCampaign() = default;
    // Status "pending" and recurrence "once" unless given. Throws ValidationError.
    ScheduledCampaign(qint64 campaign_id, const QDateTime& scheduled_time,
                      const QString& timezone = QStringLiteral("UTC"), RecurrenceType recurrence = RecurrenceType::ONCE,
                      ScheduleStatus status = ScheduleStatus::PENDING);

    qint64 campaign_id() const { return campaign_id_; }
    void set_campaign_id(qint64 value) { campaign_id_ = value; }
    const QDateTime& scheduled_time() const { return scheduled_time_; }
    void set_scheduled_time(const QDateTime& value) { scheduled_time_ = value; }
    const QString& timezone() const { return timezone_; }
    void set_timezone(const QString& value) { timezone_ = value; }
    const QString& recurrence_type() const { return recurrence_type_; }
    void set_recurrence_type(RecurrenceType value) { recurrence_type_ = enum_value(value); }
    // Takes recurrence as text and throws ValidationError if it names no enumerator. The overload
    // above needs no such check because it starts from an enumerator.
    void set_recurrence_type(const QString& value);
    const QString& status() const { return status_; }
    void set_status(ScheduleStatus value) { status_ = enum_value(value); }
    void set_status(const QString& value);
    const std::optional<QDateTime>& last_executed_at() const { return last_executed_at_; }
    void set_last_executed_at(const std::optional<QDateTime>& value) { last_executed_at_ = value; }
    const std::optional<QDateTime>& next_run_at() const { return next_run_at_; }
    void set_next_run_at(const std::optional<QDateTime>& value) { next_run_at_ = value; }
    const QString& error_message() const { return error_message_; }
    void set_error_message(const QString& value) { error_message_ = value; }
    bool is_active() const { return is_active_; }
    void set_is_active(bool value) { is_active_ = value; }

    bool is_pending() const { return status_ == enum_value(ScheduleStatus::PENDING); }
    // Tests only for "not once", so the kind of repetition has to be read from recurrence_type.
    bool is_recurring() const { return recurrence_type_ != enum_value(RecurrenceType::ONCE); }
    void mark_executing();
    void mark_completed();
    void mark_failed(const QString& error);
    void mark_cancelled();
    void mark_missed();
    // Compares with the current UTC time on each call, so the answer can change from false to true
    // without any change to the object.
    bool is_due() const;

    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("ScheduledCampaign"); }
    static QString table_name() { return QStringLiteral("scheduled_campaigns"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    qint64 campaign_id_ = 0;
    QDateTime scheduled_time_;
    // Kept beside the time as plain text. is_due does not use it, so changing the zone does not
    // move the send.
    QString timezone_ = QStringLiteral("UTC");
    QString recurrence_type_ = QStringLiteral("once");
    // Must match the text of ScheduleStatus::PENDING, because is_pending compares the two strings.
    QString status_ = QStringLiteral("pending");
    std::optional<QDateTime> last_executed_at_;
    std::optional<QDateTime> next_run_at_;
    QString error_message_;
    bool is_active_ = true;
};

} // namespace brevlon
