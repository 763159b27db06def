#include "services/imap/ImapTestWorker.h"

#include "services/imap/ImapConnectionTester.h"

namespace brevlon {

ImapTestWorker::ImapTestWorker(ImapServerConfig config, QString folder, QObject* parent)
    : QObject(parent), config_(std::move(config)), folder_(std::move(folder)),
      cancel_(std::make_shared<std::atomic_bool>(false)) {}

void ImapTestWorker::run() {
    // The tester never throws; the guard keeps that promise for the slot too.
    bool success = false;
    QString message;
    try {
        const ImapTestResult result = ImapConnectionTester::test(config_, folder_, cancel_);
        success = result.success();
        message = result.message;
    } catch (...) {
        message = QStringLiteral("Connection failed: unexpected error");
    }
    emit finished(success, message);
}

} // namespace brevlon
