/*
 * Holds the process-wide pointer to the replacement clock, if any; the installer keeps ownership.
 */
#include "utils/TimeSource.h"

#include <atomic>

namespace brevlon {

namespace {

std::atomic<TimeSource*> current{nullptr};

} // namespace

void TimeSource::install(TimeSource* source) {
    current.store(source);
}

TimeSource* TimeSource::installed() {
    return current.load(std::memory_order_relaxed);
}

} // namespace brevlon
