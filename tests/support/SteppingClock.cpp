/*
 * Acts as the installed time source from construction to destruction, handing out evenly spaced
 * times.
 */
#include "support/SteppingClock.h"

#include <QTimeZone>

namespace brevlon::test {

SteppingClock::SteppingClock(QDateTime start, qint64 step_ms) : start_(std::move(start)), step_ms_(step_ms) {
    if (!start_.isValid()) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        start_ = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::UTC);
    }
    TimeSource::install(this);
}

SteppingClock::~SteppingClock() {
    TimeSource::install(nullptr);
}

QDateTime SteppingClock::now_utc() {
    // fetch_add returns the count before the increment, so the default step gives start, start +
    // 1000 ms, start + 2000 ms.
    return start_.addMSecs(step_ms_ * readings_.fetch_add(1));
}

} // namespace brevlon::test
