/*
 * Builds the zone lists a user picks from, labelled and ordered by the offsets in force at the
 * moment of the call. Both list functions start from one static table and pass each id through a
 * helper that logs a failed lookup and drops that zone. The send-time preview takes another path:
 * it converts the wall-clock time to UTC once, then formats that single instant in each zone.
 */
#include "services/scheduler/TimezoneCatalog.h"

#include "services/scheduler/Timezones.h"
#include "utils/Logger.h"

#include <algorithm>
#include <exception>

namespace brevlon::timezones {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.scheduler.timezone_utils"));

// Holds the offset as a snapshot, because TimezoneInfo::offset_minutes() recomputes on each read
// and a sort needs keys that stay fixed.
struct ZoneNow {
    QString id;
    QString text;
    int offset_minutes = 0;
};

// A failed lookup costs one entry rather than the whole list. With the offset the text reads
// "(UTC+09:00) Asia - Tokyo", without it "Asia - Tokyo".
std::optional<ZoneNow> zone_now(const QString& id, bool include_offset) {
    try {
        const TimezoneInfo info = get_timezone_info(id);
        const QString text =
            include_offset ? QStringLiteral("(%1) %2").arg(info.utc_offset, info.display_name) : info.display_name;
        return ZoneNow{id, text, info.offset_minutes()};
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Failed to get info for timezone %1: %2").arg(id, QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

} // namespace

const std::vector<TimezoneGroup>& timezone_groups_table() {
    static const std::vector<TimezoneGroup> groups{
        {QStringLiteral("North America"),
         {"America/New_York", "America/Chicago", "America/Denver", "America/Los_Angeles", "America/Phoenix",
          "America/Anchorage", "America/Toronto", "America/Vancouver", "Pacific/Honolulu"}},
        {QStringLiteral("Europe"),
         {"Europe/London", "Europe/Paris", "Europe/Berlin", "Europe/Amsterdam", "Europe/Rome", "Europe/Madrid",
          "Europe/Stockholm", "Europe/Warsaw", "Europe/Moscow"}},
        {QStringLiteral("Asia"),
         {"Asia/Tokyo", "Asia/Shanghai", "Asia/Hong_Kong", "Asia/Singapore", "Asia/Seoul", "Asia/Kolkata", "Asia/Dubai",
          "Asia/Bangkok", "Asia/Jakarta"}},
        {QStringLiteral("Australia/Pacific"),
         {"Australia/Sydney", "Australia/Melbourne", "Australia/Brisbane", "Australia/Perth", "Pacific/Auckland",
          "Pacific/Fiji"}},
        {QStringLiteral("Other"),
         {"UTC", "Africa/Cairo", "Africa/Johannesburg", "America/Sao_Paulo", "America/Mexico_City"}},
    };
    return groups;
}

const QStringList& common_timezones() {
    static const QStringList zones = [] {
        QStringList all;
        for (const TimezoneGroup& group : timezone_groups_table())
            all += group.zones;
        return all;
    }();
    return zones;
}

std::vector<ZoneEntry> get_common_timezones(bool include_offset, bool sort_by_offset) {
    std::vector<ZoneNow> zones;
    for (const QString& id : common_timezones())
        if (std::optional<ZoneNow> zone = zone_now(id, include_offset))
            zones.push_back(*zone);
    // The identifier breaks ties, so zones with equal offsets come out in a repeatable order:
    // Asia/Seoul before Asia/Tokyo, both at 540 minutes.
    std::sort(zones.begin(), zones.end(), [sort_by_offset](const ZoneNow& a, const ZoneNow& b) {
        if (sort_by_offset && a.offset_minutes != b.offset_minutes)
            return a.offset_minutes < b.offset_minutes;
        return a.id < b.id;
    });
    std::vector<ZoneEntry> out;
    for (const ZoneNow& zone : zones)
        out.emplace_back(zone.id, zone.text);
    return out;
}

std::vector<std::pair<QString, std::vector<ZoneEntry>>> get_timezone_groups() {
    std::vector<std::pair<QString, std::vector<ZoneEntry>>> out;
    for (const TimezoneGroup& group : timezone_groups_table()) {
        std::vector<ZoneNow> zones;
        for (const QString& id : group.zones)
            if (std::optional<ZoneNow> zone = zone_now(id, true))
                zones.push_back(*zone);
        // Only offsets are compared, so the stable sort is what keeps table order on ties; here
        // Asia/Tokyo stays ahead of Asia/Seoul.
        std::stable_sort(zones.begin(), zones.end(),
                         [](const ZoneNow& a, const ZoneNow& b) { return a.offset_minutes < b.offset_minutes; });
        std::vector<ZoneEntry> entries;
        for (const ZoneNow& zone : zones)
            entries.emplace_back(zone.id, zone.text);
        // A region is added even if none of its zones could be read; its list is then empty.
        out.emplace_back(group.region, std::move(entries));
    }
    return out;
}

std::vector<std::pair<QString, QString>> calculate_send_time_preview(const QDateTime& wall_clock, const QString& id,
                                                                     const std::optional<QStringList>& preview_zones) {
    static const QStringList defaults{QStringLiteral("America/New_York"), QStringLiteral("America/Los_Angeles"),
                                      QStringLiteral("Europe/London"), QStringLiteral("Asia/Tokyo")};
    const QDateTime utc = convert_to_utc(wall_clock, id);
    std::vector<std::pair<QString, QString>> out;
    // The defaults apply only when no list is given; an empty list yields an empty result. The
    // validity check matters because the formatter would otherwise show an unknown zone's row in
    // UTC.
    for (const QString& zone : preview_zones.value_or(defaults))
        if (is_valid_timezone(zone))
            out.emplace_back(zone, format_datetime_for_display(utc, zone, true));
    return out;
}

} // namespace brevlon::timezones
