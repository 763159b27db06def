/*
 * Stores the same subscriber values through two insert paths, SubscriberRepository and
 * NewSubscriberInserter, and compares the two resulting table rows. The rows are read back with
 * plain SQL rather than through a repository, so a difference cannot be hidden by code that turns
 * a row into a Subscriber.
 */
#include "database/Session.h"
#include "database/Statement.h"
#include "models/Subscriber.h"
#include "repositories/NewSubscriberInserter.h"
#include "repositories/SubscriberRepository.h"
#include "support/TestDatabase.h"

#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

namespace {

// Selecting typeof() beside the values makes NULL and empty text distinguishable in the
// comparison. An address with no row gives an empty list, and two empty lists would compare equal,
// so the caller must first verify that both inserts succeeded.
QVariantList stored_columns(Session& session, const QString& email) {
    Statement row = session.query(QStringLiteral("SELECT name, tags, consent_given, consent_date, typeof(name), "
                                                 "typeof(tags), typeof(consent_date) FROM subscribers WHERE email = ?"),
                                  {email});
    QVariantList out;
    if (row.next()) {
        for (int i = 0; i < row.column_count(); ++i)
            out << row.value(i);
    }
    return out;
}

} // namespace

// The import's own insert must store exactly what the repository's would.
class TestNewSubscriberInserter : public QObject {
    Q_OBJECT

  private slots:
    void stores_what_the_repository_stores_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<bool>("consent");
        QTest::newRow("address only") << QString() << QStringList() << false;
        // QString("") is empty but not null, unlike the QString() in the row above, so both forms
        // of a missing name are compared.
        QTest::newRow("empty name") << QString("") << QStringList() << false;
        QTest::newRow("name, tags, consent") << QString::fromUtf8("Zoë Ång") << QStringList{"donor", "vip"} << true;
    }

    void stores_what_the_repository_stores() {
        QFETCH(QString, name);
        QFETCH(QStringList, tags);
        QFETCH(bool, consent);
        TestDatabase db;
        const std::optional<QDateTime> when =
            consent ? std::optional(QDateTime(QDate(2023, 5, 1), QTime(10, 0, 0, 5), QTimeZone::utc())) : std::nullopt;
        // Both objects share one consent time, so their consent_date cannot differ merely because
        // they were built at different moments.
        Subscriber by_repository("repo@x.org", name, consent, when);
        Subscriber by_inserter("ins@x.org", name, consent, when);
        by_repository.set_tags(tags);
        by_inserter.set_tags(tags);
        QVERIFY(SubscriberRepository(db.session()).insert_if_new(by_repository));
        {
            NewSubscriberInserter inserter(db.session());
            QVERIFY(inserter.insert(by_inserter));
            QVERIFY(!inserter.insert(by_inserter)); // already stored: nothing written
        }
        db.session().commit();
        QCOMPARE(stored_columns(db.session(), "ins@x.org"), stored_columns(db.session(), "repo@x.org"));
        // One row per path; the refused second insert added none.
        QCOMPARE(SubscriberRepository(db.session()).count(), 2);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestNewSubscriberInserter)
#include "test_new_subscriber_inserter.moc"
