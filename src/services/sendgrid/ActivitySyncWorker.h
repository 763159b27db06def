#pragma once

#include "services/events/SyncResult.h"
#include "services/sendgrid/ClientConfig.h"

#include <QList>
#include <QObject>

#include <atomic>

namespace brevlon {

// A sync run: polls the provider's activity API for each campaign, then
// stores what came back in one short transaction, so a send running at the
// same time never waits on the write lock during network waits. Meant to be
// moved to a QThread and started from its started signal; run() may equally
// be called directly. Works in a session it opens itself; takes ids only.
class ActivitySyncWorker : public QObject {
    Q_OBJECT

  public:
    static constexpr int POLL_LIMIT = 500;

    // No campaign ids: every campaign with sends inside the provider's window.
    ActivitySyncWorker(ClientConfig config, QList<qint64> campaign_ids = {}, QObject* parent = nullptr);

    // Ends with finished or error; never throws. A run in which every polled
    // campaign failed, or the provider refused the key, ends with error.
    void run();
    void cancel() { cancelled_ = true; }

  signals:
    void progress(const QString& text);
    void finished(const brevlon::SyncResult& result);
    void error(const QString& message);

  private:
    ClientConfig config_;
    QList<qint64> campaign_ids_;
    std::atomic<bool> cancelled_{false};
};

} // namespace brevlon
