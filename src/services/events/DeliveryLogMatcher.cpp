/*
 * Looks a reported id up among earlier hits, then in the stored logs, trying the full id before
 * shorter prefixes. Misses are not remembered, so a log stored later can still be found.
 */
#include "services/events/DeliveryLogMatcher.h"

namespace brevlon {

std::optional<DeliveryLog> DeliveryLogMatcher::find(const QString& reported_id) {
    if (!is_matchable(reported_id))
        return std::nullopt;
    // The hash keeps only the log's id; reading the log again gives its current status.
    if (const auto it = known_.constFind(reported_id); it != known_.cend())
        return logs_.get_by_id(it.value());
    QStringList candidates{reported_id};
    // "a.b.c" yields "a.b.c", "a.b" and "a", longest first. Stopping at dot 0 also matters because
    // a start position of -1 would search from the end again.
    for (qsizetype dot = reported_id.lastIndexOf(QLatin1Char('.')); dot > 0;
         dot = reported_id.lastIndexOf(QLatin1Char('.'), dot - 1))
        candidates << reported_id.left(dot);
    for (const QString& candidate : candidates) {
        if (!is_matchable(candidate))
            continue;
        if (std::optional<DeliveryLog> log = logs_.get_by_sendgrid_id(candidate)) {
            known_.insert(reported_id, *log->id());
            return log;
        }
    }
    return std::nullopt;
}

} // namespace brevlon
