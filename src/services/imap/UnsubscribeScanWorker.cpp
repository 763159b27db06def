/*
 * Runs one scan on the thread that calls run() and hands its result over in the finished signal.
 */
#include "services/imap/UnsubscribeScanWorker.h"

namespace brevlon {

UnsubscribeScanWorker::UnsubscribeScanWorker(UnsubscribeScanRequest request, QObject* parent)
    : QObject(parent), request_(std::move(request)) {
    // A connection between threads queues the result, which needs its type registered.
    qRegisterMetaType<UnsubscribeScanResult>();
}

void UnsubscribeScanWorker::run() {
    emit finished(UnsubscribeScanner::scan(request_, cancel_));
}

} // namespace brevlon
