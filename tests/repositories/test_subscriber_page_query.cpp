/*
 * Compares SubscriberPageQuery with a slow reference built from the repository's own searches,
 * over several page sizes and search texts. For each text a fresh database is seeded, the full
 * expected id list is computed once, and every loaded page must equal a slice of that list. A
 * separate test checks the values each row carries, including those of a subscriber without name
 * or consent.
 */
#include "repositories/SubscriberPageQuery.h"
#include "repositories/SubscriberRepository.h"
#include "support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace brevlon;

// The page loader against the plain definition of a page: address matches
// (id order), then name matches not already listed, then a slice.
class TestSubscriberPageQuery : public QObject {
    Q_OBJECT

    static void seed(Session& session) {
        // Stores 19 subscribers: 14 generated ones and 5 whose names hold characters special to
        // LIKE or SQL.
        SubscriberRepository repo(session);
        std::vector<Subscriber> list;
        for (int i = 0; i < 14; ++i) {
            // Addresses and names match "smith" in different, overlapping rows: i = 0, 3, 6, 9, 12
            // by address and every even i by name. Rows 0, 6 and 12 match both ways and must be
            // listed once. Row 5 gets no name at all.
            Subscriber s(QStringLiteral("%1%2@example.org").arg(i % 3 == 0 ? "smith" : "user").arg(i));
            if (i % 2 == 0)
                s.set_name(QStringLiteral("Jo Smith %1").arg(i));
            else if (i % 5 != 0)
                s.set_name(QStringLiteral("Other %1").arg(i));
            list.push_back(s);
        }
        const QStringList odd_names{"100% Sure", "O'Brien", "back\\slash", "under_score", "x' OR 1=1 --"};
        for (int i = 0; i < odd_names.size(); ++i) {
            Subscriber s(QStringLiteral("odd%1@example.net").arg(i), odd_names[i]);
            s.give_consent();
            list.push_back(s);
        }
        repo.create_many(list);
        session.commit();
    }

    // The text goes into the pattern unescaped, so % and _ keep their wildcard meaning and the
    // page query is expected to treat them the same way. The first occurrence of an id wins, which
    // keeps a double match in its place among the address matches.
    static QList<qint64> reference_ids(SubscriberRepository& repo, const QString& text) {
        const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
        QList<qint64> ids;
        QSet<qint64> seen;
        std::vector<Subscriber> merged = repo.search_by_email(pattern);
        for (Subscriber& s : repo.search_by_name(pattern))
            merged.push_back(s);
        for (const Subscriber& s : merged)
            if (!seen.contains(*s.id())) {
                seen.insert(*s.id());
                ids << *s.id();
            }
        return ids;
    }

  private slots:
    void pages_match_the_definition_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("no search") << "";
        QTest::newRow("address and name") << "smith";
        QTest::newRow("other case") << "SMITH";
        QTest::newRow("underscore wildcard") << "_";
        QTest::newRow("percent wildcard") << "%";
        QTest::newRow("backslash") << "\\";
        QTest::newRow("quote") << "'";
        QTest::newRow("sql fragment") << "' OR 1=1 --";
        QTest::newRow("blank") << " ";
        QTest::newRow("no match") << "zzzz-no-match";
    }
    void pages_match_the_definition() {
        QFETCH(QString, text);
        test::TestDatabase db;
        seed(db.session());
        SubscriberRepository repo(db.session());
        QList<qint64> expected;
        // Without a search text the reference is the whole table in get_all() order.
        if (text.isEmpty())
            for (const Subscriber& s : repo.get_all())
                expected << *s.id();
        else
            expected = reference_ids(repo, text);

        SubscriberPageQuery query(db.session());
        for (int size : {2, 3, 50}) {
            // The bound runs past the end on purpose. With 19 matches and size 2, the last page is
            // 10, whose offset 20 lies beyond the rows and must give an empty page.
            for (int page = 0; page * size <= expected.size() + size; ++page) {
                const SubscriberPage got = query.load(page, size, text);
                // The total counts the matches of the whole search, so it stays the same on an
                // empty page.
                QCOMPARE(got.total, expected.size());
                QList<qint64> ids;
                for (const SubscriberData& row : got.rows)
                    ids << row.id;
                // mid() returns a shorter list at the end and an empty one past it, just as the
                // query must.
                QCOMPARE(ids, expected.mid(page * size, size));
            }
        }
        QCOMPARE(repo.count(), 19); // nothing in the text ever ran as SQL
    }

    void rows_carry_the_subscriber_values() {
        test::TestDatabase db;
        SubscriberRepository repo(db.session());
        Subscriber named("a@example.org", "Ann");
        named.give_consent();
        Subscriber unnamed("b@example.org");
        repo.create(named);
        repo.create(unnamed);
        const SubscriberPage page = SubscriberPageQuery(db.session()).load(0, 50, QString());
        QCOMPARE(page.rows.size(), 2);
        const SubscriberData& a = page.rows[0];
        QCOMPARE(a.id, *named.id());
        QCOMPARE(a.email, QStringLiteral("a@example.org"));
        QCOMPARE(a.name, QStringLiteral("Ann"));
        QVERIFY(a.consent_given);
        QCOMPARE(a.consent_date->toString(Qt::ISODateWithMs), named.consent_date()->toString(Qt::ISODateWithMs));
        QCOMPARE(a.created_at.timeSpec(), Qt::UTC);
        const SubscriberData& b = page.rows[1];
        // A subscriber created without a name must arrive as an empty string that is not null.
        QVERIFY(!b.name.isNull());
        QVERIFY(b.name.isEmpty());
        QVERIFY(!b.consent_given);
        QVERIFY(!b.consent_date);
    }
};

QTEST_GUILESS_MAIN(TestSubscriberPageQuery)
#include "test_subscriber_page_query.moc"
