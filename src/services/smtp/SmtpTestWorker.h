#pragma once

#include "services/smtp/SMTPConfig.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace brevlon {

// Runs one SMTP connection test (connect, TLS, login, NOOP, QUIT). Move it to
// a thread of its own and start run() from the thread's started signal, or
// call run() directly (tests). cancel() may be called from any thread: the
// test then ends within about a second and still emits finished.
class SmtpTestWorker : public QObject {
    Q_OBJECT

  public:
    explicit SmtpTestWorker(SMTPConfig config, QObject* parent = nullptr);

    // Shared so that a caller can cancel after the worker is gone.
    std::shared_ptr<std::atomic_bool> cancel_flag() const { return config_.cancel; }

  public slots:
    void run();

  signals:
    void finished(bool success, const QString& message);

  private:
    SMTPConfig config_;
};

} // namespace brevlon
