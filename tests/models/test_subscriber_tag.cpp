/*
 * Tests the checks and text handling of Subscriber and Tag in memory, without a database. Input is
 * normalised before it is checked, and a refusal is a ValidationError with the text given here. A
 * refused subscriber value must leave the earlier one in place. The email rows are also held
 * against EmailAddressRule, so that the model and the rule cannot drift apart on them unnoticed.
 */
#include "models/Subscriber.h"
#include "models/Tag.h"
#include "models/ValidationError.h"
#include "utils/DateTimeText.h"
#include "utils/EmailAddressRule.h"

#include <QTest>

using namespace brevlon;

class TestSubscriberTag : public QObject {
    Q_OBJECT
  private slots:
    void email_checks_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        QTest::newRow("normalised") << "  Jane.Doe@Example.ORG "
                                    << "jane.doe@example.org"
                                    << "";
        QTest::newRow("plus and subdomain") << "a+b@mail.example.co.uk"
                                            << "a+b@mail.example.co.uk"
                                            << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "Email address is required";
        QTest::newRow("blanks") << "   "
                                << ""
                                << "Email address is required";
        // 244 letters plus the 12 characters of @example.com make 256, one over the limit. The
        // answer is about length, not format.
        QTest::newRow("too long before pattern") << QString(244, 'a') + "@example.com"
                                                 << ""
                                                 << "Email address must be 255 characters or less";
        QTest::newRow("no dot after at") << "a@localhost"
                                         << ""
                                         << "Invalid email format: a@localhost";
        // The message shows the trimmed, lower-case text that was checked, not the text as typed.
        QTest::newRow("shown normalised") << " BAD@@X.org"
                                          << ""
                                          << "Invalid email format: bad@@x.org";
        // The senders' rule: what is stored can be mailed, and the other way round.
        QTest::newRow("digit in the last label") << "a@b.c0"
                                                 << ""
                                                 << "Invalid email format: a@b.c0";
        QTest::newRow("percent in the local part") << "a%b@x.org"
                                                   << "a%b@x.org"
                                                   << "";
        // Trimming takes only the ends, so the line break inside stays and the address is refused.
        // The lower-case bcc in the message comes from the same normalising step.
        QTest::newRow("header break") << "a@b.org\r\nBcc: x@y.org"
                                      << ""
                                      << "Invalid email format: a@b.org\r\nbcc: x@y.org";
    }
    void email_checks() {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        Subscriber s("keep@example.org");
        try {
            s.set_email(given);
            QVERIFY2(error.isEmpty(), "expected a check failure");
            QCOMPARE(s.email(), stored);
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), error);
            QCOMPARE(s.email(), QStringLiteral("keep@example.org"));
        }
        // Rows refused as missing or too long are left out, as those answers come from other
        // checks. The rule is given the text in the form that set_email stores.
        if (error.isEmpty() || error.startsWith(QStringLiteral("Invalid email format")))
            QCOMPARE(EmailAddressRule::matches(given.trimmed().toLower()), error.isEmpty());
    }

    void consent() {
        Subscriber s("a@example.org");
        QVERIFY(!s.has_consent());
        s.give_consent();
        QVERIFY(s.has_consent());
        // Revoking turns has_consent off but keeps the date, so a date alone does not mean
        // consent.
        s.revoke_consent();
        QVERIFY(!s.has_consent());
        QVERIFY(s.consent_date().has_value());
        const auto kept = s.consent_date();
        try {
            // One second ahead is already refused, and the earlier date must survive that. The
            // current time passes, and nullopt clears the date.
            s.set_consent_date(utc_now().addSecs(1));
            QFAIL("future consent accepted");
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), QStringLiteral("Consent date cannot be in the future"));
        }
        QCOMPARE(s.consent_date(), kept);
        s.set_consent_date(utc_now());
        s.set_consent_date(std::nullopt);
        QVERIFY(!s.consent_date());
    }

    void tags() {
        Subscriber s("a@example.org");
        // Tags are trimmed before repeats are dropped: news comes twice and is kept once, in its
        // first place.
        s.set_tags({" news ", "events", "news"});
        QCOMPARE(s.tags(), QStringLiteral("news,events"));
        // add_tag ignores case when it looks for a repeat, and returns false when nothing is
        // added, here for a repeat and for a blank. A new tag keeps its own case.
        QVERIFY(!s.add_tag("NEWS"));
        QVERIFY(!s.add_tag("  "));
        QVERIFY(s.add_tag(" Donors "));
        QCOMPARE(s.get_tags(), QStringList({"news", "events", "Donors"}));
        // set_tags tells case apart, unlike add_tag, so both spellings are kept. remove_tag
        // ignores case and takes out both in one call, after which the stored text is null.
        s.set_tags({"News", "news"});
        QCOMPARE(s.tags(), QStringLiteral("News,news"));
        QVERIFY(s.remove_tag("NEWS"));
        QVERIFY(s.tags().isNull());
        QVERIFY(!s.remove_tag("news"));
        s.set_tags({});
        QVERIFY(s.tags().isNull());
        // Blank pieces between commas are dropped, so these four pieces give two tags.
        s.set_tags_text(" a , ,b,");
        QCOMPARE(s.get_tags(), QStringList({"a", "b"}));
        QVERIFY(s.has_tag(" B "));
    }

    void display_and_dict() {
        Subscriber s("a@example.org", "Ann");
        QCOMPARE(s.display_text(), QStringLiteral("Ann <a@example.org>"));
        s.set_name(QString());
        QCOMPARE(s.display_text(), QStringLiteral("a@example.org"));
        // The date must be in the past by the machine's clock, or set_consent_date would throw.
        s.set_consent_date(from_db_text("2025-12-23 14:05:09"));
        const QVariantMap d = s.to_dict();
        QCOMPARE(d.value("consent_date").toString(), QStringLiteral("2025-12-23T14:05:09"));
        QVERIFY(d.contains("id") && d.contains("created_at") && d.contains("updated_at") && d.contains("tags"));
        QVERIFY(d.value("name").isNull());
    }

    void tag_checks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("stored_color");
        QTest::addColumn<QString>("error");
        // A colour may come without its # and in capitals; it is stored with the # and in lower
        // case.
        QTest::newRow("two words, bare hex") << "Monthly Donors"
                                             << "3498DB"
                                             << "#3498db"
                                             << "";
        QTest::newRow("blank colour is null") << "x"
                                              << "  "
                                              << ""
                                              << "";
        QTest::newRow("ampersand") << "A&B"
                                   << ""
                                   << ""
                                   << "Tag name can only contain letters, numbers, hyphens, underscores, and spaces";
        QTest::newRow("empty") << "  "
                               << ""
                               << ""
                               << "Tag name is required";
        QTest::newRow("51 chars") << QString(51, 'x') << ""
                                  << ""
                                  << "Tag name must be 50 characters or less";
        QTest::newRow("short colour") << "ok"
                                      << "#12"
                                      << ""
                                      << "Color must be a valid hex code (e.g., #3498db)";
    }
    void tag_checks() {
        QFETCH(QString, name);
        QFETCH(QString, color);
        QFETCH(QString, stored_color);
        QFETCH(QString, error);
        try {
            // The constructor does the checking, so a refused row ends in the catch block with no
            // Tag made. For a good row the name is stored trimmed.
            Tag t(name, QString(), color);
            QVERIFY2(error.isEmpty(), "expected a check failure");
            QCOMPARE(t.color(), stored_color);
            QCOMPARE(t.name(), name.trimmed());
        } catch (const ValidationError& e) {
            QCOMPARE(e.message(), error);
        }
    }

    void usage_never_negative() {
        Tag t("x");
        // The first decrement starts from 0 and must stay there. Had it gone to -1, the two
        // increments and one decrement after it would end at 0 instead of 1.
        t.decrement_usage();
        QCOMPARE(t.usage_count(), 0);
        t.increment_usage();
        t.increment_usage();
        t.decrement_usage();
        QCOMPARE(t.usage_count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSubscriberTag)
#include "test_subscriber_tag.moc"
