/*
 * Keeps one process-wide set of endpoint overrides behind a mutex; get returns a copy made under
 * the lock, and set replaces the whole value.
 */
#include "services/sending/EndpointDefaults.h"

#include <QMutex>

namespace brevlon {

namespace {

QMutex& mutex() {
    static QMutex instance;
    return instance;
}

EndpointOverrides& current() {
    static EndpointOverrides instance;
    return instance;
}

} // namespace

EndpointOverrides EndpointDefaults::get() {
    QMutexLocker lock(&mutex());
    return current();
}

void EndpointDefaults::set(const EndpointOverrides& overrides) {
    QMutexLocker lock(&mutex());
    current() = overrides;
}

} // namespace brevlon
