/*
 * Checks which subscribers a filter selects and what the bulk tag, unsubscribe and delete actions
 * leave behind in the database. init() seeds four subscribers and commits them before each test,
 * so the expected names and counts follow from those rows alone. The action tests hand
 * BulkOperationService an action with a selection, given as a filter or as a list of ids, and read
 * the outcome back through the same session. Tag text on subscribers and the usage counts kept for
 * tags are checked separately, since an action has to update both.
 */
#include "repositories/SubscriberPageQuery.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "services/subscribers/BulkOperationService.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace brevlon;

// Bulk actions over a selection: one statement per change, one transaction per action.
class TestBulkOperations : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    qint64 ann_ = 0, bob_ = 0, cat_ = 0, dan_ = 0;

    QString tags_of(qint64 id) {
        return db_->session().scalar("SELECT tags FROM subscribers WHERE id = ?", {id}).toString();
    }
    // A bound parameter cannot stand for a table name, so it goes into the SQL text; callers pass
    // literals.
    int rows(const QString& table) {
        return db_->session().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

  private slots:
    void init() {
        db_ = std::make_unique<test::TestDatabase>();
        test::SegmentFixture f(db_->session());
        const QDateTime consent = QDateTime::currentDateTimeUtc().addDays(-5);
        // Ann's Donor and Bob's donor differ only in case and count as one tag, so its usage
        // starts at 2.
        ann_ = f.subscriber("ann@example.org", "Ann", "Donor,events", true, consent);
        bob_ = f.subscriber("bob@example.org", "Bob", "donor", false);
        cat_ = f.subscriber("cat@example.org", "Cat", "volunteer", true, consent);
        // With no tags at all, Dan shows that a first tag is added without a leading comma.
        dan_ = f.subscriber("dan@sample.net", "Dan", QString(), true, consent);
        f.event(ann_, "open", consent);
        // Runs after the inserts because it builds the tag table from the subscribers' tags; the
        // tests dereference what find_by_name() returns.
        TagRepository(db_->session()).populate_from_subscribers();
        db_->session().commit();
    }
    void cleanup() { db_.reset(); }

    void filter_narrows_by_search_consent_and_tag_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("consent"); // -1 any, 0 not consented, 1 consented
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("emails");
        QTest::newRow("tag ignores case") << "" << -1 << "DONOR" << QStringList{"ann@example.org", "bob@example.org"};
        QTest::newRow("tag and consent") << "" << 1 << "donor" << QStringList{"ann@example.org"};
        QTest::newRow("not consented") << "" << 0 << "" << QStringList{"bob@example.org"};
        // Dan's sample.net does not contain example, and Bob matches the text but lacks consent.
        QTest::newRow("search and consent")
            << "example" << 1 << "" << QStringList{"ann@example.org", "cat@example.org"};
        // don begins donor, so a plain substring match would return Ann and Bob.
        QTest::newRow("a tag is a whole tag") << "" << -1 << "don" << QStringList{};
    }
    void filter_narrows_by_search_consent_and_tag() {
        QFETCH(QString, search);
        QFETCH(int, consent);
        QFETCH(QString, tag);
        QFETCH(QStringList, emails);
        SubscriberFilter filter;
        filter.search_text = search;
        filter.consented = consent < 0 ? std::nullopt : std::optional<bool>(consent == 1);
        filter.tag = tag;
        const SubscriberPage page = SubscriberPageQuery(db_->session()).load(0, 10, filter);
        QStringList got;
        for (const SubscriberData& row : page.rows)
            got << row.email;
        QCOMPARE(got, emails);
        // No filter here matches more than two rows, so they fit on one page and the total equals
        // the row count.
        QCOMPARE(page.total, qint64(emails.size()));
    }

    void tag_actions_change_only_what_they_must() {
        SubscriberFilter consented;
        consented.consented = true;
        BulkOperationService service(db_->session());
        BulkResult added =
            service.run({BulkAction::Kind::ADD_TAGS, SubscriberSelection::matching(consented), {"donor", "spring"}});
        QVERIFY(added.success);
        QCOMPARE(tags_of(ann_), QStringLiteral("Donor,events,spring")); // "Donor" already there
        QCOMPARE(tags_of(cat_), QStringLiteral("volunteer,donor,spring"));
        QCOMPARE(tags_of(dan_), QStringLiteral("donor,spring"));
        QCOMPARE(tags_of(bob_), QStringLiteral("donor"));
        // Ann and Bob had donor already, and Cat and Dan gained it: 2 + 2 = 4. Only the three
        // consented subscribers gained spring.
        QCOMPARE(TagRepository(db_->session()).find_by_name("donor")->usage_count(), 4);
        QCOMPARE(TagRepository(db_->session()).find_by_name("spring")->usage_count(), 3);

        BulkResult removed =
            service.run({BulkAction::Kind::REMOVE_TAGS, SubscriberSelection::of({ann_, dan_}), {"DONOR"}});
        QVERIFY(removed.success);
        QCOMPARE(removed.affected, qint64(2));
        QCOMPARE(tags_of(ann_), QStringLiteral("events,spring"));
        QCOMPARE(tags_of(dan_), QStringLiteral("spring"));
        QCOMPARE(TagRepository(db_->session()).find_by_name("donor")->usage_count(), 2);
    }

    void unsubscribe_and_delete() {
        BulkOperationService service(db_->session());
        SubscriberFilter donors;
        donors.tag = "donor";
        const BulkResult unsubscribed =
            service.run({BulkAction::Kind::UNSUBSCRIBE, SubscriberSelection::matching(donors), {}});
        QVERIFY(unsubscribed.success);
        QCOMPARE(unsubscribed.affected, qint64(1)); // Bob had none to withdraw
        QCOMPARE(unsubscribed.message, QStringLiteral("Unsubscribed 1 subscriber(s)"));
        // Ann, Cat and Dan had consent; without Ann two remain.
        QCOMPARE(SubscriberRepository(db_->session()).count_consented(), qint64(2));

        const BulkResult deleted = service.run({BulkAction::Kind::DELETE, SubscriberSelection::of({ann_, bob_}), {}});
        QVERIFY(deleted.success);
        QCOMPARE(deleted.affected, qint64(2));
        QCOMPARE(rows("subscribers"), 2);
        QCOMPARE(rows("email_events"), 0); // deleted with Ann, as a single delete does
        // Ann and Bob were the two users of donor by now; the tag itself can still be found, with
        // a count of 0.
        QCOMPARE(TagRepository(db_->session()).find_by_name("donor")->usage_count(), 0);
        QCOMPARE(TagRepository(db_->session()).find_by_name("events")->usage_count(), 0);    // Ann's other tag
        QCOMPARE(TagRepository(db_->session()).find_by_name("volunteer")->usage_count(), 1); // Cat stays
    }

    // A failure part-way leaves everything as it was and says so.
    void a_failed_action_changes_nothing() {
        // ABORT undoes only the statement that fails, so what ran earlier in the transaction stays
        // until the action rolls back. Refusing Cat alone lets the event deletion come first,
        // which makes the rollback visible.
        Session& s = db_->session();
        s.execute("CREATE TEMP TRIGGER refuse BEFORE DELETE ON subscribers WHEN old.email = 'cat@example.org' "
                  "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
        // Ends the setup transaction, so that rolling back the action cannot also undo the
        // trigger.
        s.commit();
        const BulkResult result =
            BulkOperationService(s).run({BulkAction::Kind::DELETE, SubscriberSelection::of({ann_, bob_, cat_}), {}});
        QVERIFY(!result.success);
        QCOMPARE(result.affected, qint64(0));
        QVERIFY2(result.message.startsWith("Nothing was changed: "), qPrintable(result.message));
        QCOMPARE(rows("subscribers"), 4);
        QCOMPARE(rows("email_events"), 1); // the events deleted before the failure are back
    }
};

QTEST_GUILESS_MAIN(TestBulkOperations)
#include "test_bulk_operations.moc"
