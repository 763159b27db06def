#pragma once

#include "services/imap/UnsubscribeScanner.h"

#include <QObject>

namespace brevlon {

// Runs one scan; meant to be moved to a QThread and started from its
// started signal, or run() called directly in tests.
class UnsubscribeScanWorker : public QObject {
    Q_OBJECT

  public:
    explicit UnsubscribeScanWorker(UnsubscribeScanRequest request, QObject* parent = nullptr);

    void run();
    // From any thread: the exchange in flight ends soon with "Scan cancelled".
    void cancel() { *cancel_ = true; }

  signals:
    void finished(const brevlon::UnsubscribeScanResult& result);

  private:
    UnsubscribeScanRequest request_;
    std::shared_ptr<std::atomic_bool> cancel_ = std::make_shared<std::atomic_bool>(false);
};

} // namespace brevlon
