#pragma once

#include <QDateTime>

namespace brevlon {

// Where the stored times come from (utc_now): the system clock, unless a test
// installs another so that stamps are known and distinct without waiting.
class TimeSource {
  public:
    virtual ~TimeSource() = default;
    virtual QDateTime now_utc() = 0;

    // nullptr restores the system clock. Install before other threads read it.
    static void install(TimeSource* source);
    static TimeSource* installed();
};

} // namespace brevlon
