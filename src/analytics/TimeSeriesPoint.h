#pragma once

#include <QDateTime>
#include <QString>

namespace brevlon {

// One bucket of a series: its start (naive UTC) and its count.
struct TimeSeriesPoint {
    QDateTime timestamp;
    qint64 value = 0;
    QString event_type; // null when the series has none

    QString date_str() const { return timestamp.toString(QStringLiteral("yyyy-MM-dd")); }
    QString datetime_str() const { return timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
};

} // namespace brevlon
