/*
 * Creates subscribers and campaigns through their repositories and writes schedule rows as plain
 * SQL, all on one session. Each insert returns the new id, which feeds the next call: campaign()
 * to schedule(), then schedule() to schedule_history(). A count query lets a test check what a
 * table holds.
 */
#include "support/CampaignSeed.h"

#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/BaseRepository.h"
#include "utils/DateTimeText.h"

namespace brevlon::test {

qint64 CampaignSeed::subscriber(const QString& email) {
    Subscriber s(email);
    s.give_consent();
    BaseRepository<Subscriber>(session_).create(s);
    return *s.id();
}

qint64 CampaignSeed::campaign(const QString& name, const QString& subject) {
    Campaign c(name, subject, QStringLiteral("<p>Hello {{first_name}}</p>"));
    BaseRepository<Campaign>(session_).create(c);
    return *c.id();
}

// The schedule is pending, active and set one day ahead, so it is not yet due when the test runs.
qint64 CampaignSeed::schedule(qint64 campaign_id) {
    const QString now = to_db_text(utc_now());
    session_.execute(QStringLiteral("INSERT INTO scheduled_campaigns (created_at, updated_at, campaign_id, "
                                    "scheduled_time, timezone, recurrence_type, status, is_active) "
                                    "VALUES (?, ?, ?, ?, 'UTC', 'once', 'pending', 1)"),
                     {now, now, campaign_id, to_db_text(utc_now().addDays(1))});
    return session_.last_insert_id();
}

qint64 CampaignSeed::schedule_history(qint64 schedule_id) {
    const QString now = to_db_text(utc_now());
    session_.execute(QStringLiteral("INSERT INTO schedule_execution_history (created_at, updated_at, "
                                    "scheduled_campaign_id, executed_at, status, emails_sent) "
                                    "VALUES (?, ?, ?, ?, 'completed', 0)"),
                     {now, now, schedule_id, now});
    return session_.last_insert_id();
}

// Only params are bound; table and where are spliced into the SQL. Giving both to one arg() call
// substitutes in a single pass, so a %1 inside where is left alone.
qint64 CampaignSeed::rows(const QString& table, const QString& where, const QVariantList& params) {
    // Table names come from the tests themselves, never from input.
    return session_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), params).toLongLong();
}

} // namespace brevlon::test
