#pragma once

#include "models/Record.h"

namespace brevlon {

// The outcome of one scheduler run of a scheduled campaign. The status is
// free text ("completed" or "failed" in practice) and is not checked.
class ScheduleExecutionHistory : public Record {
  public:
    // executed_at starts as the current UTC time.
    ScheduleExecutionHistory();
    ScheduleExecutionHistory(qint64 scheduled_campaign_id, const QString& status);

    qint64 scheduled_campaign_id() const { return scheduled_campaign_id_; }
    void set_scheduled_campaign_id(qint64 value) { scheduled_campaign_id_ = value; }
    const QDateTime& executed_at() const { return executed_at_; }
    void set_executed_at(const QDateTime& value) { executed_at_ = value; }
    const QString& status() const { return status_; }
    void set_status(const QString& value) { status_ = value; }
    const std::optional<qint64>& duration_ms() const { return duration_ms_; }
    void set_duration_ms(const std::optional<qint64>& value) { duration_ms_ = value; }
    const QString& error_message() const { return error_message_; }
    void set_error_message(const QString& value) { error_message_ = value; }
    qint64 emails_sent() const { return emails_sent_; }
    void set_emails_sent(qint64 value) { emails_sent_ = value; }

    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("ScheduleExecutionHistory"); }
    static QString table_name() { return QStringLiteral("schedule_execution_history"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    qint64 scheduled_campaign_id_ = 0;
    QDateTime executed_at_;
    QString status_;
    std::optional<qint64> duration_ms_;
    QString error_message_;
    qint64 emails_sent_ = 0;
};

} // namespace brevlon
