#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevlon {

// One pending schedule as the schedule manager lists it, with its
// campaign's name (none when the campaign is gone).
struct ScheduleListEntry {
    qint64 schedule_id = 0;
    qint64 campaign_id = 0;
    std::optional<QString> campaign_name;
    QDateTime scheduled_time;
    QString timezone;
    QString recurrence_type;
    QString status;
};

} // namespace brevlon
