#pragma once

#include "database/Session.h"
#include "support/CampaignSeed.h"

#include <QDateTime>
#include <QString>

namespace brevlon::test {

// Delivery logs and events written straight into the tables, in any status,
// for the analytics and event-sync tests.
class AnalyticsSeed {
  public:
    static const QDateTime T0; // 2025-06-02 09:00 UTC, a Monday

    explicit AnalyticsSeed(Session& session) : session_(session), seed_(session) {}

    CampaignSeed& base() { return seed_; }
    // A log in that status; a null message id stays NULL.
    qint64 log(qint64 campaign_id, qint64 subscriber_id, const QString& status, const QString& message_id = QString(),
               const QDateTime& at = T0);
    // `count` logs in one status, each for a new subscriber "<prefix><n>@example.org".
    void logs(qint64 campaign_id, const QString& status, int count, const QString& prefix);

    struct Event {
        QString type;
        QString email = QStringLiteral("reader@example.org");
        QDateTime at = T0;
        QString event_id = QString(); // null: NULL
        QString message_id = QString();
        QString url = QString();
        QString bounce_type = QString();
    };
    qint64 event(qint64 campaign_id, const Event& event);
    void events(qint64 campaign_id, const QString& type, int count, const QString& id_prefix = QString());

    QString status_of(qint64 log_id);

  private:
    Session& session_;
    CampaignSeed seed_;
    int next_ = 0;
};

} // namespace brevlon::test
