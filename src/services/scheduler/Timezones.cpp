/*
 * Converts between wall-clock time in a zone and UTC, and steps recurring schedules in wall-clock
 * time so that a send keeps its local hour across daylight-saving changes. An occurrence is found
 * by turning the UTC anchor into local fields, stepping those, and converting back. Zone lookups
 * go through one checking function that throws on an invalid id; only display formatting replaces
 * such an id with UTC first.
 */
#include "services/scheduler/Timezones.h"

#include "models/ValidationError.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace brevlon::timezones {

namespace {

const QString UTC_ID = QStringLiteral("UTC");

// The sign is taken before the division, so -1800 seconds gives "UTC-00:30" and not a positive
// zero hour.
QString offset_text(int offset_seconds) {
    const QChar sign = offset_seconds >= 0 ? QLatin1Char('+') : QLatin1Char('-');
    const int minutes = std::abs(offset_seconds) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Naive values are carried as fields only; the UTC spec keeps Qt from
// reinterpreting them in the computer's own zone.
QDateTime naive(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC);
}

// UTC values count as zoneless here, since naive() uses that spec; local-time values do too.
// Callers then read only their date and time fields.
bool carries_zone(const QDateTime& value) {
    return value.timeSpec() == Qt::TimeZone || value.timeSpec() == Qt::OffsetFromUTC;
}

int step_days(const QString& recurrence) {
    if (recurrence == QLatin1String("daily"))
        return 1;
    if (recurrence == QLatin1String("weekly"))
        return 7;
    if (recurrence == QLatin1String("biweekly"))
        return 14;
    return 0;
}

// step_days returns 0 for "monthly" and for unknown text alike, and wall_clock_step treats 0 as
// monthly, so this check must run before any stepping.
void check_recurrence(const QString& recurrence) {
    if (step_days(recurrence) == 0 && recurrence != QLatin1String("monthly"))
        throw ValidationError(QStringLiteral("Invalid recurrence type: %1").arg(recurrence));
}

QDateTime wall_clock_step(const QDateTime& local, const QString& recurrence, int n) {
    if (const int days = step_days(recurrence))
        return naive(local.date().addDays(static_cast<qint64>(days) * n), local.time());
    // Months are counted from zero across years. From 2025-01-31 with n = 1 the index is 24301,
    // giving year 2025 and month 2, and the day is clamped from 31 to 28.
    const int month_index = local.date().year() * 12 + (local.date().month() - 1) + n;
    const int year = month_index / 12;
    const int month = month_index % 12 + 1;
    const int day = std::min(local.date().day(), QDate(year, month, 1).daysInMonth());
    return naive(QDate(year, month, day), local.time());
}

} // namespace

bool is_valid_timezone(const QString& id) {
    if (id == UTC_ID)
        return true;
    if (id.isEmpty() || id.size() > MAX_ID_LENGTH)
        return false;
    static const QRegularExpression offset_style(QStringLiteral("^(UTC|GMT)[+-]"));
    if (offset_style.match(id).hasMatch())
        return false;
    return QTimeZone::isTimeZoneIdAvailable(id.toUtf8()) && QTimeZone(id.toUtf8()).isValid();
}

QTimeZone zone_or_throw(const QString& id) {
    if (!is_valid_timezone(id))
        throw ValidationError(QStringLiteral("Invalid timezone: %1").arg(id));
    return id == UTC_ID ? QTimeZone::utc() : QTimeZone(id.toUtf8());
}

// One reading of the clock serves all fields, so offset, local time and daylight-saving flag
// describe the same instant.
TimezoneInfo get_timezone_info(const QString& id) {
    const QTimeZone zone = zone_or_throw(id);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    TimezoneInfo info;
    info.name = id;
    info.display_name =
        QString(id).replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1String("/"), QLatin1String(" - "));
    info.utc_offset = offset_text(zone.offsetFromUtc(now));
    info.current_time = now.toTimeZone(zone);
    info.is_dst = zone.daylightTimeOffset(now) > 0;
    return info;
}

// A value that carries its own zone returns before the id is looked up, so the id is not validated
// in that case.
QDateTime convert_to_utc(const QDateTime& wall_clock, const QString& id) {
    if (carries_zone(wall_clock))
        return wall_clock.toUTC();
    const QTimeZone zone = zone_or_throw(id);
    const QDateTime fields = naive(wall_clock.date(), wall_clock.time());
    // The offsets a day either side bracket any change near this time.
    const int before = zone.offsetFromUtc(fields.addDays(-1));
    const int after = zone.offsetFromUtc(fields.addDays(1));
    std::optional<QDateTime> best;
    // An offset counts only if it is in force at the instant it produces. In New York, 01:30 on
    // 2025-11-02 fits both 05:30 and 06:30 UTC, and the earlier wins. On 2025-03-09, 02:30 fits
    // neither, so the fallback uses -05:00 and gives 07:30 UTC, which is 03:30 local.
    for (const int offset : {before, after}) {
        const QDateTime candidate = fields.addSecs(-offset);
        if (zone.offsetFromUtc(candidate) == offset && (!best || candidate < *best))
            best = candidate;
    }
    // No instant has these fields: the hour was skipped.
    return best ? *best : fields.addSecs(-before);
}

QDateTime convert_from_utc(const QDateTime& utc, const QString& id) {
    const QTimeZone zone = zone_or_throw(id);
    const QDateTime moment = carries_zone(utc) ? utc.toUTC() : naive(utc.date(), utc.time());
    const QDateTime local = moment.toTimeZone(zone);
    // The result has Qt's UTC spec but local fields, so it must not be compared with real UTC
    // moments.
    return naive(local.date(), local.time());
}

QString format_datetime_for_display(const QDateTime& utc, const QString& id, bool include_timezone,
                                    bool include_seconds) {
    const QString zone_id = is_valid_timezone(id) ? id : UTC_ID;
    return format_in_zone(utc, zone_or_throw(zone_id), zone_id, include_timezone, include_seconds);
}

QString format_in_zone(const QDateTime& utc, const QTimeZone& zone, const QString& zone_id, bool include_timezone,
                       bool include_seconds) {
    const QDateTime moment = carries_zone(utc) ? utc.toUTC() : naive(utc.date(), utc.time());
    const QDateTime local = moment.toTimeZone(zone);
    QString text =
        local.toString(include_seconds ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm"));
    if (include_timezone)
        text += QLatin1Char(' ') + (zone_id == UTC_ID ? UTC_ID : zone.abbreviation(local));
    return text;
}

QDateTime occurrence_of_series(const QDateTime& anchor_utc, const QString& recurrence, const QString& id, int n) {
    check_recurrence(recurrence);
    const QDateTime local = convert_from_utc(anchor_utc, id);
    return convert_to_utc(wall_clock_step(local, recurrence, n), id);
}

// Counts from the moment given, not from a series anchor: chained monthly from January 31 it goes
// to February 28, then March 28, while occurrence_of_series with n = 2 gives March 31.
QDateTime get_next_occurrence(const QDateTime& previous_utc, const QString& recurrence, const QString& id) {
    return occurrence_of_series(previous_utc, recurrence, id, 1);
}

std::pair<QDateTime, int> occurrence_after(const QDateTime& anchor_utc, const QString& recurrence, const QString& id,
                                           const QDateTime& after_utc) {
    check_recurrence(recurrence);
    // Estimate the index from elapsed time, then settle it exactly.
    int n = 0;
    if (after_utc > anchor_utc) {
        const qint64 days = anchor_utc.daysTo(after_utc);
        const int step = step_days(recurrence);
        // Dividing by the longest month keeps the monthly guess low. From January 1 to March 2,
        // 2025 is 60 days, so n starts at 1 and the loop below raises it to 3, April 1.
        n = static_cast<int>(step ? days / step : days / 31);
    }
    // An occurrence exactly at after_utc is passed over, since the result must be strictly later.
    while (occurrence_of_series(anchor_utc, recurrence, id, n) <= after_utc)
        ++n;
    // Steps back if the estimate was too high, stopping at index 0.
    while (n > 0 && occurrence_of_series(anchor_utc, recurrence, id, n - 1) > after_utc)
        --n;
    return {occurrence_of_series(anchor_utc, recurrence, id, n), n};
}

} // namespace brevlon::timezones
