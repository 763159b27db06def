#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace brevlon::timezones {

using ZoneEntry = std::pair<QString, QString>; // identifier, display text

struct TimezoneGroup {
    QString region;
    QStringList zones;
};

// The zones offered to the user, by region, in order.
const std::vector<TimezoneGroup>& timezone_groups_table();
// The same zones flattened in table order.
const QStringList& common_timezones();

// Sorted by current offset then identifier, or by identifier alone.
std::vector<ZoneEntry> get_common_timezones(bool include_offset = true, bool sort_by_offset = true);
// Region order kept; within a region by current offset (ties keep table order).
std::vector<std::pair<QString, std::vector<ZoneEntry>>> get_timezone_groups();
// Display text of one wall-clock moment in other zones; invalid zones are left out.
std::vector<std::pair<QString, QString>>
calculate_send_time_preview(const QDateTime& wall_clock, const QString& id,
                            const std::optional<QStringList>& preview_zones = std::nullopt);

} // namespace brevlon::timezones
