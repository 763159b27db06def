#pragma once

#include "services/sendgrid/ClientConfig.h"

#include <QObject>
#include <QString>

namespace brevlon {

// Runs the provider's connection test and reads the account's three
// tracking settings. Move it to a thread of its own and start run() from the
// thread's started signal, or call run() directly (tests).
class SendGridTestWorker : public QObject {
    Q_OBJECT

  public:
    // A tracking state in the finished signal: not learned, off or on.
    enum State { UNKNOWN = -1, OFF = 0, ON = 1 };

    explicit SendGridTestWorker(ClientConfig config, QObject* parent = nullptr);

  public slots:
    void run();

  signals:
    // `error`: the test could not run at all (message says why); otherwise
    // `connected` and, when connected, the three states.
    void finished(bool connected, const QString& message, int subscription, int clicks, int opens, bool error);

  private:
    ClientConfig config_;
};

} // namespace brevlon
