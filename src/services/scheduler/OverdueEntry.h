#pragma once

#include <QDateTime>
#include <QString>

namespace brevlon {

// A schedule whose time passed while the application was closed, as the
// overdue dialog shows it.
struct OverdueEntry {
    // 0: the campaign is scheduled but has no schedule row.
    qint64 schedule_id = 0;
    qint64 campaign_id = 0;
    QString campaign_name;
    QString subject;
    // UTC.
    QDateTime scheduled_time;
    bool recurring = false;
};

} // namespace brevlon
