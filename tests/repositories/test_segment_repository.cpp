/*
 * Checks that a segment and its rules, written through one session, stay invisible to a second
 * session and vanish on rollback. Rules are created through repo.rules() on the same session, so
 * both kinds of row share one transaction.
 */
#include "repositories/SegmentRepository.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace brevlon;

// The repository reads and writes but never commits; the segment service does.
class TestSegmentRepository : public QObject {
    Q_OBJECT

  private slots:
    void writes_wait_for_the_owner_to_commit() {
        test::TestDatabase db;
        SegmentRepository repo(db.session());
        Segment segment("Donors");
        repo.create(segment);
        // The rule with order 2 is added and stored first; reading back "email" at index 0
        // therefore proves sorting by that number, not by insertion.
        SegmentRule second = segment.add_rule(SegmentField::TAGS, SegmentOperator::CONTAINS, QJsonValue("donor"), 2);
        SegmentRule first = segment.add_rule(SegmentField::EMAIL, SegmentOperator::IS_NOT_EMPTY, QJsonValue(), 1);
        repo.rules().create(second);
        repo.rules().create(first);

        std::unique_ptr<Session> other = db.new_session();
        QVERIFY(!SegmentRepository(*other).get_by_name("Donors"));
        QVERIFY(repo.name_taken("Donors"));
        // Passing the segment's own id leaves it out of the check, so a segment can keep its name.
        QVERIFY(!repo.name_taken("Donors", segment.id()));
        const std::optional<Segment> read = repo.get(*segment.id());
        QVERIFY(read);
        QCOMPARE(read->rules().size(), size_t(2));
        QCOMPARE(read->rules()[0].field(), QStringLiteral("email"));

        db.session().rollback();
        QVERIFY(!repo.get(*segment.id()));
        QCOMPARE(repo.rules().count(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestSegmentRepository)
#include "test_segment_repository.moc"
