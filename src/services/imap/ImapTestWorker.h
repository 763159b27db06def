#pragma once

#include "services/imap/ImapServerConfig.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace brevlon {

// Runs one IMAP connection test. Move it to a thread of its own and start
// run() from the thread's started signal, or call run() directly (tests).
// cancel() may be called from any thread: the test then ends within about a
// second and still emits finished.
class ImapTestWorker : public QObject {
    Q_OBJECT

  public:
    ImapTestWorker(ImapServerConfig config, QString folder, QObject* parent = nullptr);

    void cancel() { cancel_->store(true); }
    // Shared so that a caller can cancel after the worker is gone.
    std::shared_ptr<std::atomic_bool> cancel_flag() const { return cancel_; }

  public slots:
    void run();

  signals:
    void finished(bool success, const QString& message);

  private:
    ImapServerConfig config_;
    QString folder_;
    std::shared_ptr<std::atomic_bool> cancel_;
};

} // namespace brevlon
