/*
 * Exercises CampaignRepository against a database: status queries, name and subject searches,
 * scheduling, status changes, transaction ownership and deletion. Each test builds its own
 * TestDatabase and hands that session to the repositories, so no test relies on rows left by
 * another. Repositories built on one session share its open transaction, which lets a test write
 * through one and read through another without a commit. The two delete tests also fill the
 * dependent tables, through CampaignSeed and further repositories, to see what goes with the
 * deleted row.
 */
#include "database/DatabaseError.h"
#include "models/EmailEvent.h"
#include "models/UnsubscribeToken.h"
#include "models/ValidationError.h"
#include "repositories/CampaignRepository.h"
#include "repositories/DeliveryLogRepository.h"
#include "repositories/EmailEventRepository.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/UnsubscribeTokenRepository.h"
#include "support/CampaignSeed.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "utils/DateTimeText.h"

#include <QTest>

using namespace brevlon;

namespace {

// Keeps the order of the result, so one comparison checks which rows came back, how many, and in
// what sequence.
QStringList names(const std::vector<Campaign>& list) {
    QStringList out;
    for (const Campaign& c : list)
        out << c.name();
    return out;
}

// Returns the text of the ValidationError, or a null string if the action did not throw. Comparing
// with the expected text therefore also fails when a forbidden action succeeds. Other exception
// types are not caught here.
QString check_message(const std::function<void()>& action) {
    try {
        action();
    } catch (const ValidationError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Qt Test runs every private slot as a test. There is no init or cleanup slot, so the set-up
// stands at the top of each method.
class TestCampaignRepository : public QObject {
    Q_OBJECT
  private slots:
    void status_queries() {
        test::TestDatabase db;
        CampaignRepository repo(db.session());
        // The index becomes the name, so the sent campaigns are c4, c5 and c6, and the expected
        // lists below can be read off this line.
        const QStringList statuses{"draft", "draft", "scheduled", "sending", "sent", "sent", "sent", "failed"};
        for (int i = 0; i < statuses.size(); ++i) {
            Campaign c(QStringLiteral("c%1").arg(i), "s", "b");
            // Setting the status on the unsaved object reaches sent or failed directly, without
            // the transitions that the repository's mark methods enforce.
            c.set_status(statuses[i]);
            repo.create(c);
        }
        QCOMPARE(names(repo.get_drafts()), QStringList({"c0", "c1"}));
        QCOMPARE(names(repo.get_scheduled()), QStringList({"c2"}));
        QCOMPARE(names(repo.get_sending()), QStringList({"c3"}));
        // The argument is a row limit: of the three sent campaigns the first two in creation order
        // come back and c6 is cut off.
        QCOMPARE(names(repo.get_completed(2)), QStringList({"c4", "c5"}));
        QCOMPARE(names(repo.get_failed()), QStringList({"c7"}));
        // Limit comes before offset: skipping one of c4, c5, c6 and taking one gives c5. The next
        // call has an offset but no limit, so it skips two and returns the rest, c6.
        QCOMPARE(names(repo.get_by_status(CampaignStatus::SENT, 1, 1)), QStringList({"c5"}));
        QCOMPARE(names(repo.get_by_status(QStringLiteral("sent"), std::nullopt, 2)), QStringList({"c6"}));
        QCOMPARE(repo.count_by_status(CampaignStatus::SENT), 3);
        QCOMPARE(repo.count_by_status(QStringLiteral("draft")), 2);
        // An unknown status text is no error, it simply matches no rows.
        QCOMPARE(repo.count_by_status(QStringLiteral("nothing")), 0);
    }

    void find_by_name_is_exact() {
        test::TestDatabase db;
        CampaignRepository repo(db.session());
        repo.create_campaign("Spring", "s", "b");
        QVERIFY(repo.find_by_name("Spring"));
        QVERIFY(!repo.find_by_name("spring"));
        // Names are not unique in the table, so this second row is accepted. The look-up then
        // throws instead of picking one of the two.
        repo.create_campaign("Spring", "other", "b");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, repo.find_by_name("Spring"));
    }

    void searches_bind_patterns() {
        test::TestDatabase db;
        CampaignRepository repo(db.session());
        repo.create_campaign("Spring Appeal", "Help the river", "b");
        repo.create_campaign("Autumn news", "O'Brien's update", "b");
        repo.create_campaign("Gala", "Spring gala", "b");
        // The caller supplies the % wildcards, and matching ignores case, unlike find_by_name.
        // Without a leading %, as in the next call, the name must begin with the text.
        QCOMPARE(names(repo.search_by_name("%APPEAL%")), QStringList({"Spring Appeal"}));
        QCOMPARE(names(repo.search_by_name("spring%")), QStringList({"Spring Appeal"}));
        QCOMPARE(names(repo.search_by_subject("%spring%")), QStringList({"Gala"}));
        QCOMPARE(names(repo.search_by_subject("%O'Brien%")), QStringList({"Autumn news"}));
        // As a bound value the whole pattern is plain text that no subject contains. Pasted into
        // the SQL, its quote would end the literal and OR 1=1 would match all three campaigns.
        QCOMPARE(names(repo.search_by_subject("%' OR 1=1 --%")), QStringList());
        // All three names contain an a in some case, so the limit of 2 is what drops Gala.
        QCOMPARE(names(repo.search_by_name("%a%", 2)), QStringList({"Spring Appeal", "Autumn news"}));
    }

    void recent_newest_first() {
        test::TestDatabase db;
        CampaignRepository repo(db.session());
        const QDateTime base(QDate(2025, 5, 1), QTime(12, 0), Qt::UTC);
        for (int i : {2, 0, 4, 1, 3}) { // created out of id order
            Campaign c(QStringLiteral("c%1").arg(i), "s", "b");
            // The creation time grows with the number in the name, not with the insertion order.
            // Sorting by id would give c3, c1, c4 instead of the expected c4, c3, c2.
            c.set_created_at(base.addSecs(i * 60));
            repo.create(c);
        }
        QCOMPARE(names(repo.get_recent(3)), QStringList({"c4", "c3", "c2"}));
        QCOMPARE(repo.get_recent().size(), size_t(5));
    }

    // Each of the three campaigns first misses one condition: "soon" has a time still ahead, "no
    // time" is scheduled without a time, and "past draft" has a passed time but the wrong status.
    void ready_to_send() {
        test::TestDatabase db;
        CampaignRepository repo(db.session());
        const Campaign soon = repo.create_campaign("soon", "s", "b");
        repo.schedule_campaign(*soon.id(), utc_now().addSecs(60));
        Campaign timeless("no time", "s", "b");
        timeless.set_status(CampaignStatus::SCHEDULED);
        repo.create(timeless);
        Campaign past_draft("past draft", "s", "b");
        // The setter accepts a past time, which schedule_campaign would refuse.
        past_draft.set_scheduled_for(utc_now().addSecs(-600));
        repo.create(past_draft);
        QVERIFY(repo.get_ready_to_send().empty());

        // Time passes: move the stored time one minute into the past.
        db.session().execute("UPDATE campaigns SET scheduled_for = ? WHERE id = ?",
                             {to_db_text(utc_now().addSecs(-60)), *soon.id()});
        // The direct update was needed because schedule_campaign takes future times only. The
        // other two campaigns must still stay out.
        QCOMPARE(names(repo.get_ready_to_send()), QStringList({"soon"}));
        // The model's own check has to agree with the query's filter on the same stored row.
        QVERIFY(repo.get_by_id(*soon.id())->is_ready_to_send());
    }

    void status_moves() {
        test::TestDatabase db;
        CampaignRepository repo(db.session());
        const qint64 id = *repo.create_campaign("c", "s", "b").id();

        QCOMPARE(check_message([&] { repo.mark_complete(id); }),
                 QStringLiteral("Cannot transition from draft to sent. Valid transitions: ['scheduled', 'sending']"));
        // Reading the row again shows that the refused move stored nothing.
        QCOMPARE(repo.get_by_id(id)->status(), QStringLiteral("draft"));

        // A draft may go straight to sending, without being scheduled first.
        QCOMPARE(repo.start_sending(id)->status(), QStringLiteral("sending"));
        QCOMPARE(repo.mark_failed(id)->status(), QStringLiteral("failed"));
        // A failed run leaves no sent time behind.
        QVERIFY(!repo.get_by_id(id)->sent_at());
        QCOMPARE(repo.start_sending(id)->status(), QStringLiteral("sending")); // a failed campaign is sent again
        const Campaign done = *repo.mark_complete(id);
        const Campaign stored = *repo.get_by_id(id);
        QCOMPARE(stored.status(), QStringLiteral("sent"));
        QVERIFY(stored.sent_at());
        // The returned object and the stored row must carry the same time, so a caller can use the
        // result without reading it again.
        QCOMPARE(stored.sent_at(), done.sent_at());

        // An unknown id gives an empty result, not an exception, so callers must test the result
        // before using it.
        QVERIFY(!repo.start_sending(999));
        QVERIFY(!repo.mark_complete(999));
        QVERIFY(!repo.mark_failed(999));
    }

    void schedule_campaign() {
        test::TestDatabase db;
        CampaignRepository repo(db.session());
        const qint64 id = *repo.create_campaign("c", "s", "b", "d-123").id();
        QCOMPARE(repo.get_by_id(id)->sendgrid_template_id(), QStringLiteral("d-123"));
        const QDateTime when = utc_now().addDays(2);
        repo.schedule_campaign(id, when);
        const Campaign stored = *repo.get_by_id(id);
        QCOMPARE(stored.status(), QStringLiteral("scheduled"));
        // The time must survive the trip through the database exactly; any precision lost in
        // storage would show here.
        QCOMPARE(*stored.scheduled_for(), when);
        // The campaign is already scheduled at this point, and the error still names the past time
        // as the reason.
        QCOMPARE(check_message([&] { repo.schedule_campaign(id, utc_now().addSecs(-5)); }),
                 QStringLiteral("Scheduled time must be in the future"));

        test::LogCapture logs;
        QVERIFY(!repo.schedule_campaign(404, when));
        QVERIFY(logs.contains("Cannot schedule campaign: not found id=404"));
    }

    // Repository methods leave the transaction open, so the caller decides when to commit and can
    // group several calls into one unit.
    void nothing_is_committed() {
        test::TestDatabase db;
        CampaignRepository repo(db.session());
        repo.create_campaign("uncommitted", "s", "b");
        {
            // A second session sees committed rows only, so it counts 0 while the first session
            // still holds the insert.
            auto other = db.new_session();
            QCOMPARE(other->scalar("SELECT COUNT(*) FROM campaigns").toLongLong(), 0);
            other->close();
        }
        db.session().commit();
        auto other = db.new_session();
        QCOMPARE(other->scalar("SELECT COUNT(*) FROM campaigns").toLongLong(), 1);
        other->close();
    }

    void delete_takes_owned_rows() {
        test::TestDatabase db;
        Session& session = db.session();
        test::CampaignSeed seed(session);
        const qint64 sub = seed.subscriber("reader@example.org");
        const qint64 doomed = seed.campaign("doomed");
        const qint64 kept = seed.campaign("kept");
        DeliveryLogRepository logs(session);
        EmailEventRepository events(session);
        UnsubscribeTokenRepository tokens(session);
        // Both campaigns get the same kinds of rows for the same subscriber. A delete that went by
        // subscriber, or emptied a whole table, would fail the checks on the kept campaign.
        for (qint64 campaign : {doomed, kept}) {
            logs.create_delivery(campaign, sub);
            events.create_event(campaign, "reader@example.org", EmailEventType::OPEN, utc_now(),
                                {.subscriber_id = sub});
            tokens.create_for_send(sub, campaign);
            seed.schedule_history(seed.schedule(campaign));
        }
        CampaignRepository repo(session);
        QVERIFY(repo.delete_by_id(doomed));
        for (const QString table : {"delivery_logs", "email_events", "unsubscribe_tokens", "scheduled_campaigns"}) {
            QCOMPARE(seed.rows(table, "campaign_id = ?", {doomed}), 0);
            QCOMPARE(seed.rows(table, "campaign_id = ?", {kept}), 1);
        }
        // History hangs on the schedule, not directly on the campaign. One row left of the two
        // campaigns' histories shows that the delete reached this second level.
        QCOMPARE(seed.rows("schedule_execution_history"), 1);
        QVERIFY(!repo.exists(doomed));
        QVERIFY(!repo.delete_by_id(doomed));
    }

    void subscriber_delete_takes_its_rows() {
        test::TestDatabase db;
        Session& session = db.session();
        test::CampaignSeed seed(session);
        const qint64 campaign = seed.campaign();
        const qint64 gone = seed.subscriber("gone@example.org");
        const qint64 stays = seed.subscriber("stays@example.org");
        DeliveryLogRepository logs(session);
        EmailEventRepository events(session);
        UnsubscribeTokenRepository tokens(session);
        for (qint64 sub : {gone, stays}) {
            logs.create_delivery(campaign, sub);
            // Both events carry the same address, so only subscriber_id tells them apart. Deleting
            // by address would wrongly take the event of the subscriber who stays.
            events.create_event(campaign, "x@example.org", EmailEventType::DELIVERED, utc_now(),
                                {.subscriber_id = sub});
            tokens.create_for_send(sub, campaign);
        }
        QVERIFY(SubscriberRepository(session).delete_by_id(gone));
        for (const QString table : {"delivery_logs", "email_events", "unsubscribe_tokens"}) {
            // For events a zero here is not enough, since a row whose subscriber_id was set to
            // null would also give zero; the total below settles it.
            QCOMPARE(seed.rows(table, "subscriber_id = ?", {gone}), 0);
            QCOMPARE(seed.rows(table, "subscriber_id = ?", {stays}), 1);
        }
        // Its events are deleted, not kept without a subscriber.
        QCOMPARE(seed.rows("email_events"), 1);
        session.commit(); // the foreign keys accept the result
    }
};

QTEST_GUILESS_MAIN(TestCampaignRepository)
#include "test_campaign_repository.moc"
