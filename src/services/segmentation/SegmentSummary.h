#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brevlon {

// One line of a segment list.
struct SegmentSummary {
    qint64 id = 0;
    QString name;
    QString description; // null when none
    qint64 rule_count = 0;
    std::optional<qint64> subscriber_count;
    bool is_active = true;
    QDateTime created_at;
    std::optional<QDateTime> last_calculated_at;
};

} // namespace brevlon
