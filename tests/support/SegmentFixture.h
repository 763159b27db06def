#pragma once

#include "database/Session.h"
#include "models/Subscriber.h"

#include <QDateTime>

#include <optional>

namespace brevlon::test {

// Subscribers with delivery logs and email events written straight into the
// tables, for tests of segment rules over engagement.
class SegmentFixture {
  public:
    explicit SegmentFixture(Session& session) : session_(session) {}

    qint64 subscriber(const QString& email, const QString& name = QString(), const QString& tags = QString(),
                      bool consent_given = false, const std::optional<QDateTime>& consent_date = std::nullopt,
                      const std::optional<QDateTime>& created_at = std::nullopt);
    // One draft campaign, created on first use.
    qint64 campaign();
    void delivery(qint64 subscriber_id, const QDateTime& when, const QString& status = QStringLiteral("sent"));
    void event(std::optional<qint64> subscriber_id, const QString& type, const QDateTime& when);
    Subscriber load(qint64 subscriber_id);

  private:
    Session& session_;
    std::optional<qint64> campaign_;
};

} // namespace brevlon::test
