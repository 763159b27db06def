/*
 * Runs UnsubscribeProcessor::process_in on a test database and reads the result back through the
 * repositories. Both tests follow one order: SegmentFixture adds subscribers, the session commits
 * them, the processor gets the request lines and the organisation's own addresses, then the stored
 * consent and the audit log are compared. One test covers the five kinds of line in a single run,
 * the other a failing update.
 */
#include "repositories/AuditLogRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/imap/UnsubscribeProcessor.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"

#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;
using Kind = UnsubscribeProcessResult::Kind;

class TestUnsubscribeProcessor : public QObject {
    Q_OBJECT

    const QDateTime jan2024 = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

  private slots:
    void each_kind_of_line_and_the_audit_entry() {
        TestDatabase db;
        SegmentFixture f(db.session());
        f.subscriber("in@x.org", "", "", true, jan2024);
        f.subscriber("out@x.org");
        f.subscriber("renewed@x.org", "", "", true, QDateTime(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC));
        f.subscriber("own@org.org", "", "", true, jan2024);
        db.session().commit();
        const QDateTime request_date(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
        const UnsubscribeProcessResult result =
            UnsubscribeProcessor::process_in(db.session(),
                                             {{"in@x.org", request_date, "<m1@x>", "in@x.org"},
                                              {"out@x.org", std::nullopt, {}, {}},
                                              {"nobody@x.org", std::nullopt, {}, {}},
                                              {"renewed@x.org", request_date, "<m2@x>", "renewed@x.org"},
                                              {"OWN@org.org", std::nullopt, {}, {}}},
                                             {"own@org.org"});
        QVERIFY(result.success);
        QList<Kind> kinds;
        for (const auto& line : result.lines)
            kinds << line.kind;
        QCOMPARE(kinds, (QList<Kind>{Kind::REVOKED, Kind::ALREADY_UNSUBSCRIBED, Kind::NOT_FOUND,
                                     Kind::RENEWED_AFTER_REQUEST, Kind::OWN_ADDRESS}));
        // "Left subscribed" adds up two kinds, the renewed consent and the own address, so 1 + 1 +
        // 1 + 2 gives the total of 5.
        QVERIFY(result.report().endsWith("  Processed: 1\n  Already unsubscribed: 1\n  Not found: 1\n"
                                         "  Left subscribed: 2\n  Total: 5"));
        SubscriberRepository repo(db.session());
        const Subscriber in = *repo.find_by_email("in@x.org");
        QVERIFY(!in.consent_given());
        QCOMPARE(*in.consent_date(), jan2024); // the date stays as it was
        QVERIFY(repo.find_by_email("renewed@x.org")->consent_given());
        QVERIFY(repo.find_by_email("own@org.org")->consent_given());
        const auto entries = AuditLogRepository(db.session()).get_by_action(AuditActionType::UNSUBSCRIBE_PROCESSED);
        // Five lines in one run make one audit entry, not one for each line.
        QCOMPARE(entries.size(), std::size_t(1));
        QVERIFY(entries[0].details().contains("<m1@x>"));
    }

    void a_database_failure_changes_nothing() {
        TestDatabase db;
        SegmentFixture f(db.session());
        f.subscriber("a@x.org", "", "", true, jan2024);
        f.subscriber("b@x.org", "", "", true, jan2024);
        db.session().execute("CREATE TRIGGER refuse BEFORE UPDATE ON subscribers WHEN NEW.email = 'b@x.org' "
                             "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
        db.session().commit();
        const UnsubscribeProcessResult result = UnsubscribeProcessor::process_in(
            db.session(), {{"a@x.org", std::nullopt, {}, {}}, {"b@x.org", std::nullopt, {}, {}}}, {});
        QVERIFY(!result.success);
        QVERIFY(result.error.contains("disk trouble"));
        QVERIFY(SubscriberRepository(db.session()).find_by_email("a@x.org")->consent_given());
        // The fixture leaves no audit entries of its own, so zero means the failed run logged
        // nothing.
        QCOMPARE(AuditLogRepository(db.session()).count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUnsubscribeProcessor)
#include "test_unsubscribe_processor.moc"
