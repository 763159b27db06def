#pragma once

#include <QDateTime>
#include <QString>

namespace brevlon {

// One zone as it stands at the moment the value was made.
struct TimezoneInfo {
    QString name;
    // "America - New York" for America/New_York.
    QString display_name;
    // "UTC-05:00"; zero is "UTC+00:00".
    QString utc_offset;
    // Carries the zone.
    QDateTime current_time;
    bool is_dst = false;

    // Recomputed from the zone on every read; 0 when there is none.
    int offset_minutes() const;
};

} // namespace brevlon
