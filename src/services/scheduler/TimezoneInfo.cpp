/*
 * Recomputes a zone's present UTC offset in whole minutes; UTC-05:00 gives -300.
 */
#include "services/scheduler/TimezoneInfo.h"

#include <QTimeZone>

namespace brevlon {

int TimezoneInfo::offset_minutes() const {
    const QTimeZone zone(name.toUtf8());
    if (!zone.isValid())
        return 0;
    return zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) / 60;
}

} // namespace brevlon
