#pragma once

#include "services/scheduler/TimezoneInfo.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace brevlon::timezones {

// The width of the scheduled_campaigns.timezone column.
inline constexpr int MAX_ID_LENGTH = 50;

// IANA identifiers and "UTC". Offset-style ids ("UTC+05:00") are refused:
// they carry no daylight-saving rules, so a recurring send would drift.
bool is_valid_timezone(const QString& id);
// Throws ValidationError "Invalid timezone: {id}".
QTimeZone zone_or_throw(const QString& id);
TimezoneInfo get_timezone_info(const QString& id);

// Wall-clock time in the zone to naive UTC. A repeated local time gives its
// earlier instant; a skipped one takes the offset from before the change, so
// it lands one change-length later in the new local time. A value that
// already carries a zone (not local time, not UTC) is converted from it.
QDateTime convert_to_utc(const QDateTime& wall_clock, const QString& id);
// UTC moment to the zone's wall-clock time, returned without a zone.
QDateTime convert_from_utc(const QDateTime& utc, const QString& id);

// "2025-01-31 09:00 EST"; an unknown zone formats in UTC.
QString format_datetime_for_display(const QDateTime& utc, const QString& id, bool include_timezone = true,
                                    bool include_seconds = false);
// The same for a zone already looked up (`zone_id` is its identifier), for
// callers formatting many times in few zones.
QString format_in_zone(const QDateTime& utc, const QTimeZone& zone, const QString& zone_id,
                       bool include_timezone = true, bool include_seconds = false);

// The next occurrence after a UTC moment: "daily", "weekly", "biweekly" or
// "monthly" of wall-clock time in the zone. Throws ValidationError
// "Invalid recurrence type: {recurrence}" for anything else.
QDateTime get_next_occurrence(const QDateTime& previous_utc, const QString& recurrence, const QString& id);
// Occurrence n (0 is the anchor itself) of a series, always counted from its
// anchor so that month-end clamping and skipped hours never accumulate.
QDateTime occurrence_of_series(const QDateTime& anchor_utc, const QString& recurrence, const QString& id, int n);
// The first occurrence of the series later than `after_utc`, and its index.
std::pair<QDateTime, int> occurrence_after(const QDateTime& anchor_utc, const QString& recurrence, const QString& id,
                                           const QDateTime& after_utc);

} // namespace brevlon::timezones
