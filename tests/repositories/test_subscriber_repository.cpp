/*
 * Runs SubscriberRepository and TagRepository against a fresh test database per test, mostly on
 * the same four seeded subscribers. The seed mixes letter case, a missing name, overlapping tags
 * and incomplete consent, and the expected counts and orders below all follow from it. Some tests
 * also change rows with direct SQL, to show that the stored counts do not depend on the
 * repository's methods. Where a rollback is tested, earlier work is committed first so that only
 * the last step is undone.
 */
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "models/ValidationError.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "support/LogCapture.h"
#include "support/SteppingClock.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace brevlon;

class TestSubscriberRepository : public QObject {
    Q_OBJECT

    static std::vector<Subscriber> seed(SubscriberRepository& repo) {
        // Rows 0 and 2 count as consented. Tags are chosen so that "news" and "NEWS" differ only
        // in case while "newsletter" merely contains the same word.
        std::vector<Subscriber> list;
        const QList<QPair<QString, QString>> rows{{"john.smith@example.org", "John"},
                                                  {"ann@example.org", QString()},
                                                  {"smithy@example.com", "Al Smith"},
                                                  {"x_y@example.org", "Xavier"}};
        for (const auto& [email, name] : rows)
            list.emplace_back(email, name);
        list[0].give_consent();
        list[2].give_consent();
        list[3].set_consent_given(true); // no date: not consented
        list[0].set_tags({"news", "Donors"});
        list[1].set_tags({"newsletter"});
        list[2].set_tags({"NEWS"});
        repo.create_many(list);
        return list;
    }

    static QStringList emails(const std::vector<Subscriber>& list) {
        QStringList out;
        for (const auto& s : list)
            out << s.email();
        return out;
    }

  private slots:
    void crud_and_paging() {
        // Under the stepping clock the later update gets a later time, which the updated_at
        // comparison below relies on.
        test::SteppingClock clock;
        test::TestDatabase db;
        SubscriberRepository repo(db.session());
        QCOMPARE(repo.count(), 0);
        seed(repo);
        QCOMPARE(repo.count(), 4);
        // The arguments are limit and offset. Of four rows, offset 3 without a limit leaves one,
        // and an offset past the end gives an empty list rather than an error.
        QCOMPARE(repo.get_all(2, 1).size(), size_t(2));
        QCOMPARE(repo.get_all(std::nullopt, 3).size(), size_t(1));
        QVERIFY(repo.get_all(10, 10).empty());
        auto found = repo.find_by_email("  ANN@Example.org ");
        QVERIFY(found);
        const QDateTime before = found->updated_at();
        found->set_name("Ann");
        repo.update(*found);
        auto again = repo.get_by_id(*found->id());
        QCOMPARE(again->name(), QStringLiteral("Ann"));
        QVERIFY(again->updated_at() > before);
        QVERIFY(repo.exists(*found->id()));
        // Deleting an id that does not exist reports false and does not throw.
        QVERIFY(!repo.delete_by_id(999));
        QVERIFY(repo.delete_by_id(*found->id()));
        QVERIFY(!repo.email_exists("ann@example.org"));
    }

    void consent_queries() {
        test::TestDatabase db;
        SubscriberRepository repo(db.session());
        seed(repo);
        QCOMPARE(repo.count_consented(), 2);
        QCOMPARE(emails(repo.get_consented_subscribers()),
                 QStringList({"john.smith@example.org", "smithy@example.com"}));
        // The other two are ann, who never consented, and x_y, whose consent has no date.
        QCOMPARE(repo.get_unconsented_subscribers().size(), size_t(2));
        QVERIFY(repo.revoke_consent_by_email("JOHN.smith@example.org"));
        QCOMPARE(repo.count_consented(), 1);
        // Revoking clears the consent but keeps the date on which it was given.
        QVERIFY(repo.find_by_email("john.smith@example.org")->consent_date());
        test::LogCapture logs;
        QVERIFY(!repo.revoke_consent_by_email("nobody@example.org"));
        QVERIFY(logs.contains("Cannot revoke consent: subscriber not found: nobody@example.org"));
    }

    // The two counts come from a row the schema's triggers keep; after each kind of
    // change they must equal what counting the table gives.
    void kept_counts_follow_every_change() {
        test::TestDatabase db;
        Session& session = db.session();
        SubscriberRepository repo(session);
        // Reads both kept counts and counts the table afresh with the same CONSENTED_WHERE
        // condition. QVERIFY2 returns only from this lambda, so after a mismatch the remaining
        // steps still run; the step name in the message tells which one failed.
        const auto agree = [&](const char* step) {
            const qint64 total = session.scalar("SELECT COUNT(*) FROM subscribers").toLongLong();
            const qint64 consented = session
                                         .scalar(QStringLiteral("SELECT COUNT(*) FROM subscribers WHERE ") +
                                                 SubscriberRepository::CONSENTED_WHERE)
                                         .toLongLong();
            QVERIFY2(repo.count() == total && repo.count_consented() == consented,
                     qPrintable(QStringLiteral("%1: kept %2/%3, counted %4/%5")
                                    .arg(step)
                                    .arg(repo.count())
                                    .arg(repo.count_consented())
                                    .arg(total)
                                    .arg(consented)));
        };
        agree("empty");
        seed(repo);
        agree("seeded");
        // An ignored duplicate must not raise the total, which stays at 4.
        Subscriber again("ann@example.org");
        QVERIFY(!repo.insert_if_new(again));
        agree("duplicate ignored");
        repo.revoke_consent_by_email("john.smith@example.org");
        agree("consent revoked");
        // Giving x_y a date completes its consent, so the consented count goes from 1 back to 2
        // although consent_given itself does not change.
        session.execute("UPDATE subscribers SET consent_date = '2026-01-01 00:00:00' WHERE email = 'x_y@example.org'");
        agree("date given to a consenting row");
        // Writing consent_given = 1 over an existing 1 must not count the row a second time.
        session.execute("UPDATE subscribers SET consent_given = 1, name = 'same' WHERE email = 'x_y@example.org'");
        agree("unchanged consent rewritten");
        // The reverse case: consent_given stays set, but without a date the row stops counting,
        // leaving 1 of 4.
        session.execute("UPDATE subscribers SET consent_date = NULL WHERE email = 'smithy@example.com'");
        agree("date taken away");
        session.commit();
        session.execute("DELETE FROM subscribers WHERE email LIKE '%example.org'");
        agree("deleted in bulk");
        session.rollback();
        agree("deletion rolled back");
        QVERIFY(repo.delete_by_id(*repo.find_by_email("x_y@example.org")->id()));
        agree("deleted one");
        // With the kept row gone, upgrade_schema() has to build it again from the table. The
        // removal is committed first because that call is not handed this session. The final 3 is
        // the seed without x_y.
        session.execute("DELETE FROM subscriber_counts");
        session.commit();
        Database::upgrade_schema();
        agree("counted again at start");
        QCOMPARE(repo.count(), 3);
    }

    // The caller supplies the LIKE wildcards here; quotes and comment marks in a pattern are
    // matched as text.
    void searches_bind_patterns() {
        test::TestDatabase db;
        SubscriberRepository repo(db.session());
        seed(repo);
        QCOMPARE(emails(repo.search_by_email("%SMITH%")),
                 QStringList({"john.smith@example.org", "smithy@example.com"}));
        QCOMPARE(emails(repo.search_by_email("x_y%")), QStringList({"x_y@example.org"}));
        QCOMPARE(repo.search_by_email("%' OR 1=1 --").size(), size_t(0));
        QCOMPARE(emails(repo.search_by_name("%smith%")), QStringList({"smithy@example.com"}));
        // Even "%" finds only three of the four, because ann was seeded with a null name and SQL's
        // LIKE does not match NULL.
        QCOMPARE(repo.search_by_name("%").size(), size_t(3));
    }

    void create_with_consent() {
        test::TestDatabase db;
        SubscriberRepository repo(db.session());
        // The address is compared without regard to case or outer blanks, so the second call is
        // refused. The message quotes the input as typed, hence the two spaces before NEW.
        Subscriber s = repo.create_with_consent("New@Example.org", "N");
        QVERIFY(s.has_consent() && s.id());
        try {
            repo.create_with_consent(" NEW@example.org");
            QFAIL("duplicate accepted");
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), QStringLiteral("Email already exists:  NEW@example.org"));
        }
        // A duplicate slipping past the checks fails at insert; the session recovers after rollback.
        db.session().commit();
        // The commit above keeps the first subscriber out of the failed insert's transaction.
        // Without it the rollback would remove that row too and the count would be 0.
        Subscriber dup("new@example.org");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, repo.create(dup));
        db.session().rollback();
        QCOMPARE(repo.count(), 1);
    }

    void tags_of_subscribers() {
        test::TestDatabase db;
        SubscriberRepository repo(db.session());
        seed(repo);
        // Tags are listed as written, so NEWS and news appear separately here even though looking
        // up a tag ignores case.
        QCOMPARE(repo.get_all_tags(), QStringList({"Donors", "NEWS", "news", "newsletter"}));
        // A tag must match as a whole: "News" finds news and NEWS but not newsletter.
        QCOMPARE(emails(repo.get_by_tag("News")), QStringList({"john.smith@example.org", "smithy@example.com"}));
        QCOMPARE(repo.count_by_tag("news"), 2);
        // A percent sign is an ordinary character in a tag lookup, not a wildcard.
        QCOMPARE(repo.count_by_tag("%"), 0);
        // Limit applies to candidates: the newsletter subscriber uses a slot and is dropped.
        QCOMPARE(repo.get_by_tag("news", 2).size(), size_t(1));
    }

    void tag_repository() {
        test::TestDatabase db;
        SubscriberRepository subs(db.session());
        seed(subs);
        TagRepository tags(db.session());
        // The colour is given without its leading # and stored with it.
        Tag donors = tags.create_tag("Donors", "people who give", "e74c3c");
        QCOMPARE(donors.color(), QStringLiteral("#e74c3c"));
        try {
            tags.create_tag("donors");
            QFAIL("case-insensitive duplicate accepted");
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), QStringLiteral("Tag with name 'donors' already exists"));
        }
        QVERIFY(tags.name_exists(" DONORS "));
        // Excluding the tag's own id lets it keep its name when it is edited.
        QVERIFY(!tags.name_exists("donors", donors.id()));
        // An existing tag is returned whatever the case of the request, and created tells the
        // caller that nothing was added.
        auto [same, created] = tags.get_or_create("DONORS");
        QVERIFY(!created);
        QCOMPARE(same.id(), donors.id());
        // The new tag starts at 0, so the change of -3 is held at 0 rather than going negative.
        QCOMPARE(tags.update_usage_count(*donors.id(), -3)->usage_count(), 0);
        QVERIFY(!tags.update_usage_count(999, 1));

        // Donors already exists, so only the missing tags are made. The news and NEWS of two
        // subscribers become one tag with a count of 2.
        const std::vector<Tag> made = tags.populate_from_subscribers();
        QStringList names;
        for (const Tag& t : made)
            names << t.name() + "=" + QString::number(t.usage_count());
        QCOMPARE(names, QStringList({"news=2", "newsletter=1"}));
        // Donors was created by hand and still has 0 uses; recounting finds the one subscriber who
        // carries it.
        const QMap<qint64, int> counts = tags.recalculate_all_usage_counts();
        QCOMPARE(counts.value(*donors.id()), 1);
        QStringList sorted;
        for (const Tag& t : tags.get_all_sorted())
            sorted << t.name();
        QCOMPARE(sorted, QStringList({"Donors", "news", "newsletter"}));
        QStringList by_usage;
        for (const Tag& t : tags.get_all_sorted(true))
            by_usage << t.name();
        // Highest usage comes first; Donors and newsletter tie at 1 and fall back to name order.
        QCOMPARE(by_usage, QStringList({"news", "Donors", "newsletter"}));
        // The search text is trimmed and found anywhere in a name, so it matches news and
        // newsletter. The underscore in the next check is taken literally and matches nothing.
        QCOMPARE(tags.search(" NEWS").size(), size_t(2));
        QCOMPARE(tags.search("_").size(), size_t(0));
    }

    // A subscriber may hold a tag name that Tag itself rejects. Populating then throws instead of
    // skipping the name, so a caller must be ready for the error and for rolling back.
    void populate_stops_on_invalid_tag_names() {
        test::TestDatabase db;
        SubscriberRepository subs(db.session());
        Subscriber s("a@example.org");
        s.set_tags({"ok", "bad&tag"});
        subs.create(s);
        TagRepository tags(db.session());
        QVERIFY_THROWS_EXCEPTION(ValidationError, tags.populate_from_subscribers());
    }
};

QTEST_GUILESS_MAIN(TestSubscriberRepository)
#include "test_subscriber_repository.moc"
