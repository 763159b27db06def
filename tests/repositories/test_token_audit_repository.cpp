/*
 * Tests two repositories: one for unsubscribe tokens, which can be used once, and one for the
 * audit log. The token tests follow a token from creation through use to a refused second use, and
 * check that log output shows no more than its first characters. The audit tests check the exact
 * JSON text stored for each kind of entry, then the queries by record, action and time, and
 * finally the export. Where order matters, creation times come from a stepping clock or are
 * written directly with SQL.
 */
#include "database/DatabaseError.h"
#include "models/ValidationError.h"
#include "repositories/AuditLogRepository.h"
#include "repositories/UnsubscribeTokenRepository.h"
#include "support/CampaignSeed.h"
#include "support/LogCapture.h"
#include "support/SteppingClock.h"
#include "support/TestDatabase.h"
#include "utils/DateTimeText.h"

#include <QTest>

using namespace brevlon;
using json = nlohmann::ordered_json;

namespace {

// A fixed UTC base time, so expected timestamps do not depend on when or where the test runs.
const QDateTime T0(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);

// Accepts a list of tokens or of audit entries. The records must already be stored, because the id
// is dereferenced without a check.
QList<qint64> ids_of(const auto& records) {
    QList<qint64> out;
    for (const auto& r : records)
        out << *r.id();
    return out;
}

} // namespace

class TestTokenAuditRepository : public QObject {
    Q_OBJECT
  private slots:
    // ---- UnsubscribeTokenRepository ----
    void create_and_use_tokens() {
        test::TestDatabase db;
        test::CampaignSeed seed(db.session());
        const qint64 sub = seed.subscriber("a@example.org"), campaign = seed.campaign();
        UnsubscribeTokenRepository repo(db.session());
        const UnsubscribeToken made = repo.create_for_send(sub, campaign);
        QCOMPARE(made.token().size(), 43);
        // Capture starts after the token is made, so the final check on the log covers the lookups
        // and both mark_used() calls.
        test::LogCapture logs;
        QCOMPARE(repo.get_by_token(made.token())->id(), made.id());
        QVERIFY(logs.contains("Finding unsubscribe token: " + made.token().left(8) + "..."));

        // Passes an 800-character user agent; the stored one is cut to 500 rather than refused.
        const UnsubscribeToken used = *repo.mark_used(made.token(), "203.0.113.9", QString(800, 'u'));
        const UnsubscribeToken stored = *repo.get_by_token(made.token());
        QCOMPARE(stored.used_at(), used.used_at());
        QCOMPARE(stored.ip_address(), QStringLiteral("203.0.113.9"));
        QCOMPARE(stored.user_agent().size(), 500);
        QCOMPARE(repo.count_used(), 1);
        QCOMPARE(repo.count_unused(), 0);

        try {
            // A second use throws, and the checks after it show that the first use's time and
            // address were not overwritten.
            repo.mark_used(made.token(), "198.51.100.7");
            QFAIL("a used token was used again");
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), QStringLiteral("Token has already been used"));
        }
        QCOMPARE(repo.get_by_token(made.token())->used_at(), used.used_at());
        QCOMPARE(repo.get_by_token(made.token())->ip_address(), QStringLiteral("203.0.113.9"));
        QVERIFY(!logs.joined().contains(made.token()));
    }

    void unknown_token_logs_only_its_start() {
        test::TestDatabase db;
        UnsubscribeTokenRepository repo(db.session());
        const QString secret = QStringLiteral("abcdefgh-this-part-must-never-reach-the-log");
        test::LogCapture logs;
        // An unknown token gives an empty result instead of an exception, unlike a token that was
        // already used.
        QVERIFY(!repo.mark_used(secret));
        QVERIFY(logs.contains("Token not found: abcdefgh..."));
        QVERIFY(!logs.joined().contains("this-part"));
    }

    void several_tokens_per_pair() {
        test::SteppingClock clock; // distinct creation times
        test::TestDatabase db;
        test::CampaignSeed seed(db.session());
        const qint64 sub = seed.subscriber("a@example.org"), other_sub = seed.subscriber("b@example.org");
        const qint64 campaign = seed.campaign(), other_campaign = seed.campaign("other");
        UnsubscribeTokenRepository repo(db.session());
        const qint64 first = *repo.create_for_send(sub, campaign).id();
        const qint64 second = *repo.create_for_send(sub, campaign).id();
        const qint64 third = *repo.create_for_send(other_sub, campaign).id();
        const qint64 fourth = *repo.create_for_send(sub, other_campaign).id();
        // Only the third token is used, leaving the other three for the unused queries below.
        repo.mark_used(repo.get_by_id(third)->token());

        // Two tokens exist for this pair. The lookup throws rather than choosing one, so code that
        // may have sent twice should use the list queries. A pair without a token gives an empty
        // result.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, repo.get_for_subscriber_campaign(sub, campaign));
        QCOMPARE(repo.get_for_subscriber_campaign(other_sub, campaign)->id(), third);
        QVERIFY(!repo.get_for_subscriber_campaign(other_sub, other_campaign));
        // Lists run from newest to oldest, and a limit therefore keeps the newest: with 1, only
        // the fourth token remains.
        QCOMPARE(ids_of(repo.get_by_subscriber(sub)), QList<qint64>({fourth, second, first}));
        QCOMPARE(ids_of(repo.get_by_subscriber(sub, 1)), QList<qint64>({fourth}));
        QCOMPARE(ids_of(repo.get_by_campaign(campaign)), QList<qint64>({third, second, first}));
        QCOMPARE(ids_of(repo.get_unused_tokens()), QList<qint64>({fourth, second, first}));
        // The limit applies after used tokens are filtered out, so two unused ones are returned.
        QCOMPARE(ids_of(repo.get_unused_tokens(2)), QList<qint64>({fourth, second}));
        QCOMPARE(repo.count_used(), 1);
        QCOMPARE(repo.count_unused(), 3);

        // The foreign-key rule removes a deleted campaign's tokens.
        db.session().execute("DELETE FROM campaigns WHERE id = ?", {campaign});
        // The first three tokens belonged to the deleted campaign, the used one among them; only
        // the token of the other campaign survives.
        QCOMPARE(ids_of(repo.get_all()), QList<qint64>({fourth}));
    }

    // ---- AuditLogRepository ----
    void typed_entries() {
        test::TestDatabase db;
        AuditLogRepository repo(db.session());
        test::LogCapture logs;
        // The extra details also hold an email, and that value replaces the argument. Its key
        // still comes first, since the entry starts with the email and ordered_json keeps the
        // position of an existing key.
        const AuditLog added =
            repo.log_subscriber_added(7, "old@example.org", json{{"source", "csv"}, {"email", "new@example.org"}});
        QCOMPARE(added.details(), QStringLiteral(R"({"email": "new@example.org", "source": "csv"})"));
        QCOMPARE(added.action_type(), QStringLiteral("subscriber_added"));
        QCOMPARE(added.affected_table(), QStringLiteral("subscribers"));
        QVERIFY(logs.contains("subscriber_added"));

        // Both states are stored side by side, before preceding after.
        const AuditLog updated = repo.log_subscriber_updated(7, json{{"name", "Ann"}}, json{{"name", "Anne"}});
        QCOMPARE(updated.details(), QStringLiteral(R"({"before": {"name": "Ann"}, "after": {"name": "Anne"}})"));
        QCOMPARE(repo.log_subscriber_deleted(7, "a@example.org").details(),
                 QStringLiteral(R"({"email": "a@example.org"})"));
        // The count is written first and the caller's extra details follow it.
        const AuditLog sent = repo.log_campaign_sent(3, 120, json{{"provider", "smtp"}});
        QCOMPARE(sent.details(), QStringLiteral(R"({"recipient_count": 120, "provider": "smtp"})"));
        QCOMPARE(sent.affected_table(), QStringLiteral("campaigns"));
        // Without a campaign the key is kept with a null value, so each unsubscribe entry has the
        // same two keys.
        QCOMPARE(repo.log_unsubscribe(7, std::nullopt, "a@example.org").details(),
                 QStringLiteral(R"({"email": "a@example.org", "campaign_id": null})"));
        const AuditLog unsub = repo.log_unsubscribe(7, 3, "a@example.org");
        QCOMPARE(unsub.details(), QStringLiteral(R"({"email": "a@example.org", "campaign_id": 3})"));
        QCOMPARE(unsub.action_type(), QStringLiteral("unsubscribe_processed"));

        // With no details given, the stored text is an empty JSON object rather than an empty
        // string. The entry also has no record id.
        const AuditLog plain = repo.log(AuditActionType::SYSTEM_STARTUP, "system", std::nullopt, std::nullopt, "app");
        const AuditLog stored = *repo.get_by_id(*plain.id());
        QCOMPARE(stored.to_dict(), plain.to_dict());
        QCOMPARE(stored.details(), QStringLiteral("{}"));
        QVERIFY(!stored.affected_record_id());
        // Seven entries so far: added, updated, deleted, sent, two unsubscribes and the startup.
        // The unknown action below is rejected without adding an eighth.
        QCOMPARE(repo.count(), 7);
        QVERIFY_THROWS_EXCEPTION(ValidationError, repo.log("not_an_action", "x"));
        QCOMPARE(repo.count(), 7);
    }

    void reads_by_record_action_and_time() {
        test::TestDatabase db;
        AuditLogRepository repo(db.session());
        // Entries an hour apart, stamped directly because the trail itself cannot be edited.
        const QList<QPair<AuditActionType, qint64>> plan{{AuditActionType::SUBSCRIBER_ADDED, 1},
                                                         {AuditActionType::SUBSCRIBER_UPDATED, 1},
                                                         {AuditActionType::SUBSCRIBER_ADDED, 2},
                                                         {AuditActionType::CAMPAIGN_SENT, 1},
                                                         {AuditActionType::SUBSCRIBER_DELETED, 1}};
        QList<qint64> ids;
        for (int i = 0; i < plan.size(); ++i) {
            const QString table = plan[i].first == AuditActionType::CAMPAIGN_SENT ? "campaigns" : "subscribers";
            ids << *repo.log(plan[i].first, table, plan[i].second).id();
            // Entry i is moved to T0 plus i hours, so the entries lie from 10:00 to 14:00 and
            // sorting by time is predictable.
            db.session().execute("UPDATE audit_logs SET timestamp = ? WHERE id = ?",
                                 {to_db_text(T0.addSecs(3600 * i)), ids.last()});
        }
        // The campaign entry also has record id 1, so leaving it out shows that the table name and
        // the id are matched together.
        QCOMPARE(ids_of(repo.get_by_record("subscribers", 1)), QList<qint64>({ids[4], ids[1], ids[0]}));
        QCOMPARE(ids_of(repo.get_by_action(AuditActionType::SUBSCRIBER_ADDED)), QList<qint64>({ids[2], ids[0]}));
        // A limit of 0 means no limit, not an empty result.
        QCOMPARE(ids_of(repo.get_by_action(AuditActionType::SUBSCRIBER_ADDED, 0)), QList<qint64>({ids[2], ids[0]}));
        QCOMPARE(ids_of(repo.get_by_action(AuditActionType::SUBSCRIBER_ADDED, 1)), QList<qint64>({ids[2]}));
        QCOMPARE(repo.count_by_action(AuditActionType::SUBSCRIBER_ADDED), 2);
        QCOMPARE(repo.count_by_action(AuditActionType::CONFIG_CHANGED), 0);

        // The range runs from 11:00 to 13:00, exactly on entries 1 and 3. Both are returned, so
        // both ends are inclusive.
        const QDateTime start = T0.addSecs(3600), end = T0.addSecs(3 * 3600);
        QCOMPARE(ids_of(repo.get_by_date_range(start, end)), QList<qint64>({ids[3], ids[2], ids[1]}));
        // Adding actions narrows the range further: entry 1 is an update and drops out.
        QCOMPARE(ids_of(repo.get_by_date_range(start, end,
                                               {AuditActionType::SUBSCRIBER_ADDED, AuditActionType::CAMPAIGN_SENT})),
                 QList<qint64>({ids[3], ids[2]}));
    }

    void compliance_export() {
        test::TestDatabase db;
        AuditLogRepository repo(db.session());
        const qint64 good = *repo.log_subscriber_added(5, "a@example.org").id();
        const qint64 bad = *repo.log(AuditActionType::CONFIG_CHANGED, "settings").id();
        // Plants details that are not valid JSON, to see how the export copes with a damaged row.
        db.session().execute("UPDATE audit_logs SET details = '{broken' WHERE id = ?", {bad});
        // Gives both rows the same time, so their order depends on the id alone.
        db.session().execute("UPDATE audit_logs SET timestamp = ?", {to_db_text(T0)});

        test::LogCapture logs;
        // The end of the range equals the entries' time and they are still included.
        const QList<QVariantMap> rows = repo.export_for_compliance(T0.addSecs(-1), T0);
        QCOMPARE(rows.size(), 2);
        const QVariantMap& newest = rows[0]; // equal times: the later id first
        QCOMPARE(newest.value("id").toLongLong(), bad);
        // The damaged row is exported with an empty details map and its id is logged, so one bad
        // entry does not stop the export or drop out of it unnoticed.
        QCOMPARE(newest.value("details").toMap(), QVariantMap());
        QVERIFY(logs.contains(QString::number(bad)));
        const QVariantMap& oldest = rows[1];
        QCOMPARE(oldest.value("id").toLongLong(), good);
        // The exported time is ISO text without a zone suffix; the value is in UTC.
        QCOMPARE(oldest.value("timestamp").toString(), QStringLiteral("2025-03-01T10:00:00"));
        QCOMPARE(oldest.value("action_type").toString(), QStringLiteral("subscriber_added"));
        QCOMPARE(oldest.value("affected_table").toString(), QStringLiteral("subscribers"));
        QCOMPARE(oldest.value("affected_record_id").toLongLong(), 5);
        QCOMPARE(oldest.value("details").toMap(), (QVariantMap{{"email", "a@example.org"}}));
        // A missing user context is exported as null.
        QVERIFY(oldest.value("user_context").isNull());
        // The range starts one second after both entries, so the export is empty.
        QVERIFY(repo.export_for_compliance(T0.addSecs(1), T0.addSecs(60)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTokenAuditRepository)
#include "test_token_audit_repository.moc"
