/*
 * Exercises EmailTemplateRepository on five templates that differ in category, active state and
 * origin. Listings are compared by name in exact order, so these tests fix both the filter and the
 * sort order of each query. The remaining tests cover creation, literal text search, cloning,
 * activation and the unique name, including recovery of the session after a refused insert. Log
 * messages are checked where the repository announces a change.
 */
#include "database/DatabaseError.h"
#include "models/ValidationError.h"
#include "repositories/EmailTemplateRepository.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace brevlon;

namespace {

QStringList names(const std::vector<EmailTemplate>& list) {
    QStringList out;
    for (const EmailTemplate& t : list)
        out << t.name();
    return out;
}

// Two active newsletters, an inactive appeal, a built-in welcome and an odd one out.
struct Fixture {
    // db must stay declared before repo: members are built in this order, and repo's initializer
    // needs the session.
    test::TestDatabase db;
    EmailTemplateRepository repo{db.session()};

    Fixture() {
        repo.create_template("Monthly", TemplateCategory::NEWSLETTER, "<p>m</p>", "", "Our monthly letter");
        repo.create_template("Autumn", "newsletter", "<p>a</p>", "", "Leaves and 100% news");
        // Templates start out active, so the inactive one has to be switched off after it is
        // created.
        const qint64 appeal = *repo.create_template("Monthly appeal", "appeal", "<p>x</p>").id();
        repo.deactivate(appeal);
        repo.create_template("Hello", "welcome", "<p>w</p>", "Welcome {{first_name}}", QString(), "Glad", true);
        repo.create_template("Under_score", "alert", "<p>u</p>");
    }
};

} // namespace

class TestTemplateRepository : public QObject {
    Q_OBJECT
  private slots:
    void listings() {
        Fixture f;
        QCOMPARE(names(f.repo.get_by_category(TemplateCategory::NEWSLETTER)), QStringList({"Autumn", "Monthly"}));
        // Inactive templates are left out unless the second argument is false.
        QCOMPARE(names(f.repo.get_by_category("appeal")), QStringList());
        QCOMPARE(names(f.repo.get_by_category("appeal", false)), QStringList({"Monthly appeal"}));
        // The order is category first, then name: alert, newsletter, welcome.
        QCOMPARE(names(f.repo.get_active()), QStringList({"Under_score", "Autumn", "Monthly", "Hello"}));
        QCOMPARE(names(f.repo.get_builtin()), QStringList({"Hello"}));
        // Unlike get_active(), this listing also includes the inactive appeal.
        QCOMPARE(names(f.repo.get_custom()), QStringList({"Under_score", "Monthly appeal", "Autumn", "Monthly"}));
        // Only active templates are counted, so the appeal category is missing rather than shown
        // with 0.
        QCOMPARE(f.repo.get_categories_with_counts(),
                 (QMap<QString, qint64>{{"newsletter", 2}, {"welcome", 1}, {"alert", 1}}));
    }

    void create_template_fields_and_log() {
        test::TestDatabase db;
        EmailTemplateRepository repo(db.session());
        test::LogCapture logs;
        const EmailTemplate made =
            repo.create_template("  Gala  ", "event", "<p>{{venue}}</p>", "Join us", "Annual gala", "Tickets", true);
        QVERIFY(logs.contains("Created template: Gala (event)"));
        const EmailTemplate stored = *repo.get_by_name("Gala");
        // Reading the row again and comparing all dictionary fields shows that the returned object
        // matches what was stored, including the trimmed name.
        QCOMPARE(stored.to_dict(), made.to_dict());
        QCOMPARE(stored.subject_template(), QStringLiteral("Join us"));
        QCOMPARE(stored.preview_text(), QStringLiteral("Tickets"));
        QVERIFY(stored.is_builtin());
        QVERIFY(stored.is_active());
        // The name is trimmed on creation but not on lookup, so the padded form finds nothing.
        QVERIFY(!repo.get_by_name("  Gala  "));
        // "events" is not a known category; validation stops it before a row is written, which the
        // count confirms.
        QVERIFY_THROWS_EXCEPTION(ValidationError, repo.create_template("x", "events", "<p>b</p>"));
        QCOMPARE(repo.count(), 1);
    }

    void search() {
        Fixture f;
        QCOMPARE(names(f.repo.search("monthly")), QStringList({"Monthly"})); // the appeal is inactive
        // Both newsletters belong to a category containing "letter", yet only Monthly is found, so
        // the category name is not searched.
        QCOMPARE(names(f.repo.search("LETTER")), QStringList({"Monthly"}));  // description
        QCOMPARE(names(f.repo.search("100%")), QStringList({"Autumn"}));
        QCOMPARE(names(f.repo.search("%")), QStringList({"Autumn"})); // literal, not a wildcard
        QCOMPARE(names(f.repo.search("t_e")), QStringList());         // literal underscore: no "tte"
        QCOMPARE(names(f.repo.search("r_s")), QStringList({"Under_score"}));
        QCOMPARE(names(f.repo.search("o", "welcome")), QStringList({"Hello"}));
        QCOMPARE(names(f.repo.search("o", TemplateCategory::ALERT)), QStringList({"Under_score"}));
        // An empty category means no filter. Results are sorted by name alone here, not by
        // category as in the listings.
        QCOMPARE(names(f.repo.search("o", "")), QStringList({"Hello", "Monthly", "Under_score"}));
    }

    void clone_and_activation() {
        Fixture f;
        const EmailTemplate hello = *f.repo.get_by_name("Hello");
        test::LogCapture logs;
        const EmailTemplate copy = f.repo.clone_template(*hello.id(), "My hello");
        QVERIFY(logs.contains(QStringLiteral("Cloned template %1 as 'My hello'").arg(*hello.id())));
        const EmailTemplate stored = *f.repo.get_by_id(*copy.id());
        // A copy of a built-in template becomes a custom one, while its subject and body are
        // carried over unchanged.
        QVERIFY(!stored.is_builtin());
        QVERIFY(stored.is_active());
        QCOMPARE(stored.subject_template(), hello.subject_template());
        QCOMPARE(stored.html_body(), hello.html_body());
        try {
            f.repo.clone_template(999, "x");
            QFAIL("cloned a missing template");
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), QStringLiteral("Template not found: 999"));
        }

        QVERIFY(f.repo.deactivate(*copy.id()));
        QVERIFY(logs.contains("Deactivated template: My hello"));
        QVERIFY(!f.repo.get_by_id(*copy.id())->is_active());
        QVERIFY(f.repo.activate(*copy.id()));
        QVERIFY(logs.contains("Activated template: My hello"));
        QVERIFY(f.repo.get_by_id(*copy.id())->is_active());
        // An unknown id gives false when switching a template on or off, whereas cloning one
        // throws.
        QVERIFY(!f.repo.activate(999));
        QVERIFY(!f.repo.deactivate(999));
    }

    void names_are_unique() {
        Fixture f;
        const qint64 monthly = *f.repo.get_by_name("Monthly")->id();
        QVERIFY(f.repo.name_exists("Monthly"));
        // The second argument is the id to leave out. No template here has id 0, so the name still
        // counts as taken.
        QVERIFY(f.repo.name_exists("Monthly", 0));
        QVERIFY(!f.repo.name_exists("Monthly", monthly));
        // Template names are compared case-sensitively, unlike tag names.
        QVERIFY(!f.repo.name_exists("monthly"));
        // Commits the five fixture rows so that the rollback after the failed clone leaves them in
        // place.
        f.db.session().commit();

        try {
            // The clash surfaces as a DatabaseError marked unique, not as a ValidationError, so
            // callers of clone_template() must handle both types.
            f.repo.clone_template(monthly, "Autumn");
            QFAIL("a second template named Autumn was stored");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.is_unique(), qPrintable(e.message()));
        }
        f.db.session().rollback();
        QCOMPARE(f.repo.count(), 5);
        // After the rollback the same session accepts a new insert, which brings the count from 5
        // to 6.
        f.repo.clone_template(monthly, "Winter");
        f.db.session().commit();
        QCOMPARE(f.repo.count(), 6);
    }
};

QTEST_GUILESS_MAIN(TestTemplateRepository)
#include "test_template_repository.moc"
