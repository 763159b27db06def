/*
 * Tests email templates, unsubscribe tokens and audit log entries as objects in memory. Bad input
 * has to raise ValidationError, which check_message turns into its text so that a test can compare
 * it like any other value. Several template tests start from sample_template. Token tests go from
 * creation to the single permitted use, and audit tests check how details of several kinds become
 * JSON text.
 */
#include "models/AuditLog.h"
#include "models/EmailTemplate.h"
#include "models/UnsubscribeToken.h"
#include "models/ValidationError.h"
#include "support/LogCapture.h"
#include "utils/DateTimeText.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace brevlon;
using json = nlohmann::ordered_json;

namespace {

// Returns the text of a ValidationError, or a null string when the action throws nothing.
// Exceptions of other types pass through and fail the test.
QString check_message(const std::function<void()>& action) {
    try {
        action();
    } catch (const ValidationError& e) {
        return e.message();
    }
    return QString();
}

// The body suits tokens_and_render: one token twice, one that gets no value there, and one with
// spaces inside its braces. The other text fields are set too, so that the clone test compares
// real text and not nulls.
EmailTemplate sample_template() {
    EmailTemplate t("Monthly news", "newsletter",
                    "<p>Hi {{first_name}}, {{first_name}}! {{last_name}} {{ spaced }}</p>");
    t.set_subject_template(QStringLiteral("News for {{first_name}}"));
    t.set_description(QStringLiteral("Our monthly letter"));
    t.set_preview_text(QStringLiteral("What happened"));
    t.set_thumbnail_path(QStringLiteral("thumbs/news.png"));
    return t;
}

} // namespace

class TestTemplatesTokensAudit : public QObject {
    Q_OBJECT
  private slots:
    // ---- EmailTemplate ----
    void template_checks_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank name") << "name"
                                    << "   "
                                    << "Template name is required";
        QTest::newRow("long name") << "name" << QString(256, 'n') << "Template name must be 255 characters or less";
        QTest::newRow("trimmed name") << "name"
                                      << "  Appeal  "
                                      << "";
        // The message lists the valid values in the same order as the rows of
        // category_display_data, so a new category has to be added in both places.
        QTest::newRow("plural category") << "category"
                                         << "newsletters"
                                         << "Invalid category: newsletters. Valid values: ['newsletter', "
                                            "'announcement', 'appeal', 'event', 'thank_you', 'welcome', 'update', "
                                            "'alert']";
        QTest::newRow("valid category") << "category"
                                        << "thank_you"
                                        << "";
        QTest::newRow("blank body") << "html_body"
                                    << " \n "
                                    << "HTML body is required";
    }
    void template_checks() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, error);
        EmailTemplate t = sample_template();
        // The whole dict is compared after a refused value, so a setter that changed a listed
        // field before throwing would be caught.
        const QVariantMap before = t.to_dict();
        QString message;
        if (field == "name")
            message = check_message([&] { t.set_name(value); });
        if (field == "category")
            message = check_message([&] { t.set_category(value); });
        if (field == "html_body")
            message = check_message([&] { t.set_html_body(value); });
        QCOMPARE(message, error);
        if (error.isEmpty())
            QCOMPARE(t.to_dict().value(field).toString(), value.trimmed());
        else
            QCOMPARE(t.to_dict(), before);
    }

    void category_display_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("display");
        QTest::newRow("newsletter") << "newsletter"
                                    << "Newsletter";
        QTest::newRow("announcement") << "announcement"
                                      << "Announcement";
        QTest::newRow("appeal") << "appeal"
                                << "Donation Appeal";
        QTest::newRow("event") << "event"
                               << "Event Invitation";
        QTest::newRow("thank_you") << "thank_you"
                                   << "Thank You";
        QTest::newRow("welcome") << "welcome"
                                 << "Welcome";
        QTest::newRow("update") << "update"
                                << "General Update";
        QTest::newRow("alert") << "alert"
                               << "Alert/Urgent";
    }
    void category_display() {
        QFETCH(QString, value);
        QFETCH(QString, display);
        EmailTemplate t("T", value, "<p>x</p>");
        QCOMPARE(t.get_category_display(), display);
        QCOMPARE(enum_value(t.get_category()), value);
        QCOMPARE(t.display_text(), "T (" + display + ")");
    }

    void tokens_and_render() {
        const EmailTemplate t = sample_template();
        QStringList tokens = t.get_personalization_tokens();
        // Sorted so that the test does not rely on the order of the tokens. first_name is in the
        // body twice but listed once, and {{ spaced }} is not counted as a token.
        tokens.sort();
        QCOMPARE(tokens, QStringList({"first_name", "last_name"}));
        // Both places of first_name are filled, while a token with no value keeps its braces. A
        // value with no matching token, such as unused below, is ignored.
        QCOMPARE(t.render({{"first_name", "Ada"}}), QStringLiteral("<p>Hi Ada, Ada! {{last_name}} {{ spaced }}</p>"));
        QCOMPARE(t.render_subject({{"first_name", "Ada"}, {"unused", 1}}), QStringLiteral("News for Ada"));
    }

    void clone_makes_custom_active_copy() {
        EmailTemplate t = sample_template();
        // Each of these three is set to the opposite of what the copy should have: no id, not
        // built in, and active.
        t.set_id(4);
        t.set_is_builtin(true);
        t.set_is_active(false);
        const EmailTemplate copy = t.clone(QStringLiteral("  My news "));
        QVERIFY(!copy.id());
        QCOMPARE(copy.name(), QStringLiteral("My news"));
        QVERIFY(!copy.is_builtin());
        QVERIFY(copy.is_active());
        QCOMPARE(copy.category(), t.category());
        QCOMPARE(copy.description(), t.description());
        QCOMPARE(copy.subject_template(), t.subject_template());
        QCOMPARE(copy.preview_text(), t.preview_text());
        QCOMPARE(copy.html_body(), t.html_body());
        QCOMPARE(copy.thumbnail_path(), t.thumbnail_path());
        QCOMPARE(check_message([&] { t.clone(" "); }), QStringLiteral("Template name is required"));
    }

    void template_dict() {
        const EmailTemplate t("T", "alert", "<p>{{name}}</p>");
        const QVariantMap d = t.to_dict();
        // Compared as sets, so order does not matter but a missing or extra key fails.
        // category_display and tokens are worked out from the category and the body.
        QCOMPARE(QSet<QString>(d.keyBegin(), d.keyEnd()),
                 QSet<QString>({"id", "name", "category", "category_display", "description", "subject_template",
                                "preview_text", "html_body", "thumbnail_path", "is_builtin", "is_active", "tokens",
                                "created_at", "updated_at"}));
        QCOMPARE(d.value("category_display").toString(), QStringLiteral("Alert/Urgent"));
        QCOMPARE(d.value("tokens").toStringList(), QStringList({"name"}));
        QCOMPARE(d.value("subject_template").toString(), QStringLiteral(""));
        QCOMPARE(d.value("is_active").toBool(), true);
        QVERIFY(d.value("created_at").isNull());
    }

    // ---- UnsubscribeToken ----
    void generated_tokens() {
        // The alphabet holds just characters that need no escaping in a URL path, which is where
        // get_unsubscribe_url puts the token.
        static const QRegularExpression url_safe(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString token = UnsubscribeToken::generate_token();
            QVERIFY2(url_safe.match(token).hasMatch(), qPrintable(token));
            seen.insert(token);
        }
        // Equal tokens would fall together in the set, so 200 entries mean 200 different ones. The
        // next two share subscriber and campaign and must still differ, so a token depends on more
        // than the ids.
        QCOMPARE(seen.size(), 200);
        const UnsubscribeToken a = UnsubscribeToken::create_for_send(3, 4);
        const UnsubscribeToken b = UnsubscribeToken::create_for_send(3, 4);
        QVERIFY(a.token() != b.token());
        QCOMPARE(a.subscriber_id(), 3);
        QCOMPARE(a.campaign_id(), 4);
        QVERIFY(a.is_valid());
    }

    void unsubscribe_url_data() {
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << "https://example.org";
        QTest::newRow("one slash") << "https://example.org/";
        QTest::newRow("two slashes") << "https://example.org//";
    }
    void unsubscribe_url() {
        QFETCH(QString, base);
        UnsubscribeToken t(1, 2);
        // A fixed token makes the whole result predictable. The three bases must give the same
        // text, whether they end in no slash, one or two.
        t.set_token(QStringLiteral("abc"));
        QCOMPARE(t.get_unsubscribe_url(base), QStringLiteral("https://example.org/unsubscribe/abc"));
    }

    void mark_used_once() {
        UnsubscribeToken t(11, 22);
        // Has to exist before mark_used, or the lines logged by that call would be missed.
        test::LogCapture logs;
        // A long user agent is cut, not refused: 800 characters go in and 500 are kept.
        t.mark_used(QStringLiteral("203.0.113.5"), QString(800, 'u'));
        QVERIFY(t.is_used());
        QVERIFY(!t.is_valid());
        QCOMPARE(t.ip_address(), QStringLiteral("203.0.113.5"));
        QCOMPARE(t.user_agent(), QString(500, 'u'));
        QVERIFY(logs.joined().contains("11"));
        QVERIFY(logs.joined().contains("22"));
        QVERIFY(!logs.joined().contains(t.token())); // the token itself is a secret
        const QDateTime first = *t.used_at();
        // A second use is refused and must leave the time and address of the first use as they
        // were.
        QCOMPARE(check_message([&] { t.mark_used(QStringLiteral("198.51.100.1")); }),
                 QStringLiteral("Token has already been used"));
        QCOMPARE(*t.used_at(), first);
        QCOMPARE(t.ip_address(), QStringLiteral("203.0.113.5"));
    }

    void token_display() {
        UnsubscribeToken t(1, 2);
        QCOMPARE(t.display_text(), QStringLiteral("Unsubscribe token (valid)"));
        // 123 milliseconds are shown as six digits, .123000. Setting used_at is enough for
        // display_text to show the token as used.
        t.set_used_at(QDateTime(QDate(2025, 12, 23), QTime(14, 5, 9, 123), Qt::UTC));
        QCOMPARE(t.display_text(), QStringLiteral("Unsubscribe token (used at 2025-12-23 14:05:09.123000)"));
    }

    // ---- AuditLog ----
    void action_type_check() {
        AuditLog entry = AuditLog::create(AuditActionType::CONFIG_CHANGED, "settings");
        const QString error = check_message([&] { entry.set_action_type(QStringLiteral("subscriber_removed")); });
        // Only the first name and the last two are written out. A value added to the enum changes
        // the count of 21, and one added at the end changes the suffix too.
        QVERIFY(error.startsWith("Invalid action type: subscriber_removed. Valid values: ['subscriber_added', "));
        QVERIFY(error.endsWith("'system_shutdown', 'config_changed']"));
        QCOMPARE(enum_values<AuditActionType>().size(), 21);
        QCOMPARE(entry.action_type(), QStringLiteral("config_changed"));
        QCOMPARE(entry.get_action_type(), AuditActionType::CONFIG_CHANGED);
    }

    void details_data() {
        QTest::addColumn<QVariant>("given");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error_start");
        // Valid JSON text is stored as given, spaces included. An array passes in this form,
        // though the row with a QVariantList is refused.
        QTest::newRow("json array text") << QVariant("[1, 2]") << "[1, 2]"
                                         << "";
        QTest::newRow("object text") << QVariant(R"({"a": 1})") << R"({"a": 1})"
                                     << "";
        QTest::newRow("broken text") << QVariant("{broken") << "{}"
                                     << "Details is not valid JSON: ";
        // Parses as JSON text but no double holds it.
        QTest::newRow("number too large") << QVariant(R"({"n": 80e308})") << "{}"
                                          << "Details is not valid JSON: ";
        QTest::newRow("map") << QVariant(QVariantMap{{"name", "Zoë"}, {"n", 2}, {"list", QVariantList{1, "x"}}})
                             << R"({"list": [1, "x"], "n": 2, "name": "Zo\u00eb"})"
                             << "";
        QTest::newRow("map with a date") << QVariant(QVariantMap{{"when", QDateTime::currentDateTimeUtc()}}) << "{}"
                                         << "Details cannot be serialized to JSON: ";
        QTest::newRow("number") << QVariant(5) << "{}"
                                << "Details must be a dict or JSON string";
        QTest::newRow("list") << QVariant(QVariantList{1}) << "{}"
                              << "Details must be a dict or JSON string";
    }
    void details() {
        QFETCH(QVariant, given);
        QFETCH(QString, stored);
        QFETCH(QString, error_start);
        AuditLog entry = AuditLog::create("subscriber_added", "subscribers", 1);
        const QString error = check_message([&] { entry.set_details(given); });
        // Only the start is compared, as the rest of the message is not fixed here. After a
        // refusal, details must still hold the {} it had from create.
        if (error_start.isEmpty())
            QVERIFY2(error.isEmpty(), qPrintable(error));
        else
            QVERIFY2(error.startsWith(error_start), qPrintable(error));
        QCOMPARE(entry.details(), stored);
    }

    void details_from_json() {
        AuditLog entry;
        // ordered_json keeps insertion order, so z comes before a, unlike the sorted map in
        // details_data.
        entry.set_details_json(json{{"z", 1}, {"a", json::array({"é"})}});
        QCOMPARE(entry.details(), QStringLiteral(R"({"z": 1, "a": ["\u00e9"]})"));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QVERIFY(entry.get_details() == (json{{"z", 1}, {"a", json::array({"é"})}}));
        // An array at the top level is refused here, though array text passes set_details.
        QCOMPARE(check_message([&] { entry.set_details_json(json::array({1})); }),
                 QStringLiteral("Details must be a dict or JSON string"));
    }

    void create_and_display() {
        const QDateTime before = utc_now();
        const AuditLog entry = AuditLog::create(AuditActionType::SUBSCRIBER_DELETED, "subscribers", 42);
        QVERIFY(entry.timestamp() >= before && entry.timestamp() <= utc_now());
        QCOMPARE(entry.details(), QStringLiteral("{}"));
        QVERIFY(!entry.id());
        AuditLog shown = entry;
        shown.set_timestamp(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(shown.display_text(), QStringLiteral("[2025-01-02 03:04:05] subscriber_deleted: subscribers#42"));
        // 21 is the length of the expected start, including its final space; what follows in the
        // message is cut off.
        QCOMPARE(check_message([] { AuditLog::create("nonsense", "t"); }).left(21),
                 QStringLiteral("Invalid action type: "));
    }
};

QTEST_GUILESS_MAIN(TestTemplatesTokensAudit)
#include "test_templates_tokens_audit.moc"
