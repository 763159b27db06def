#pragma once

#include "database/Session.h"

#include <QDateTime>
#include <QString>

namespace brevlon::test {

// Inserts the parent rows that campaign-side tests hang their rows on.
class CampaignSeed {
  public:
    explicit CampaignSeed(Session& session) : session_(session) {}

    qint64 subscriber(const QString& email);
    qint64 campaign(const QString& name = QStringLiteral("Spring appeal"),
                    const QString& subject = QStringLiteral("Help us grow"));
    // Rows in the other engineers' schedule tables, written directly.
    qint64 schedule(qint64 campaign_id);
    qint64 schedule_history(qint64 schedule_id);
    qint64 rows(const QString& table, const QString& where = QStringLiteral("1 = 1"), const QVariantList& params = {});

  private:
    Session& session_;
};

} // namespace brevlon::test
