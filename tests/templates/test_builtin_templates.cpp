/*
 * Checks the built-in email templates against expectations written out in full, so a change to a
 * template's texts or tokens needs the same change here. each_template_data() supplies one row per
 * template, and each_template() runs once per row, comparing the stored fields and then the
 * markup, the validation and the preview. The other tests cover the lookups by name and category,
 * the container styles that differ between templates, the invitation's two buttons and the media
 * rules of the shared wrapper.
 */
#include "services/TemplateRenderer.h"
#include "services/TokenSyntax.h"
#include "templates/BaseStyles.h"
#include "templates/BuiltinTemplates.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace brevlon;

namespace {

// Expected in each body on top of the row's own tokens, which is why the rows do not list
// unsubscribe_links or the organization fields.
const QStringList FOOTER_TOKENS{"organization_name", "organization_address", "unsubscribe_links"};

// Turning the lists into sets drops order and repeats, so a token used twice in a body still
// matches one listed once.
QSet<QString> as_set(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}

// A missing key gives an empty string. Comparisons with a non-empty text therefore fail on it, but
// an expected empty preview text cannot tell a missing key from an empty one.
QString field(const QVariantMap& tmpl, const char* key) {
    return tmpl.value(QString::fromLatin1(key)).toString();
}

} // namespace

// Qt Test runs the private slots as test functions and pairs each_template with each_template_data
// by the "_data" suffix, so the two must be renamed together.
class TestBuiltinTemplates : public QObject {
    Q_OBJECT

  private slots:
    void each_template_data();
    void each_template();
    void lookups();
    void container_variants();
    void invitation_buttons();
    void wrapper_media_rules_are_important();
};

// The values streamed into a row must follow the order and types of the columns; Qt Test stores a
// plain string literal as a QString. In the last column, + binds tighter than <<, so the token
// lists are joined before they are streamed.
void TestBuiltinTemplates::each_template_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QStringList>("body_tokens");

    // Token groups shared by several templates, added to a row only where the body uses them.
    const QStringList button{"button_url", "button_text"};
    const QStringList signature{"sender_name", "sender_title"};
    // Counts the rows so that each index is the template's position in BUILTIN_TEMPLATES(). The 13
    // rows take 0 to 12, and a template inserted in the middle of the list needs its row at the
    // same place.
    int i = 0;
    QTest::newRow("Blank - Custom HTML")
        << i++ << "update"
        << "Start from scratch or paste HTML from external sources (Word, Markdown, etc.)"
        << "{{subject_line}}"
        << "" << QStringList{"custom_content", "first_name"} + signature;
    QTest::newRow("Blank - Minimal") << i++ << "update"
                                     << "Minimal template with just content area - ideal for pasting complete HTML"
                                     << "{{subject_line}}"
                                     << "" << QStringList{"custom_content"};
    QTest::newRow("Newsletter - Classic")
        << i++ << "newsletter"
        << "Clean, professional newsletter with header image and content sections"
        << "{{organization_name}} Newsletter - {{month}} {{year}}"
        << "Your monthly update from {{organization_name}}"
        << QStringList{"newsletter_tagline", "intro_paragraph",  "featured_title", "featured_content", "featured_link",
                       "article1_title",     "article1_excerpt", "article2_title", "article2_excerpt", "first_name"} +
               button;
    QTest::newRow("Newsletter - Modern") << i++ << "newsletter"
                                         << "Contemporary design with large imagery and minimal text"
                                         << "{{organization_name}}: What's New This Month"
                                         << "Exciting updates from {{organization_name}}"
                                         << QStringList{"headline",       "subheadline",   "main_content",
                                                        "feature1_title", "feature1_desc", "feature2_title",
                                                        "feature2_desc",  "first_name"} +
                                                button;
    QTest::newRow("Announcement - Standard")
        << i++ << "announcement"
        << "Clear, direct announcement with prominent headline"
        << "Important Announcement from {{organization_name}}"
        << "{{announcement_preview}}"
        << QStringList{"announcement_title", "announcement_body", "key_point_1", "key_point_2",
                       "key_point_3",        "closing_paragraph", "first_name"} +
               button;
    // The category is "alert" although the name begins with "Announcement". lookups() counts on
    // this when it expects this template alone under "alert".
    QTest::newRow("Announcement - Urgent")
        << i++ << "alert"
        << "High-visibility alert template for time-sensitive communications"
        << "URGENT: {{alert_subject}} - Action Required"
        << "Immediate action required: {{alert_preview}}"
        << QStringList{"alert_title", "alert_message", "action_required", "deadline", "first_name"} + button;
    // Has its own donation links in place of the shared button. The 15 listed tokens, 2 from the
    // signature and 3 from the footer make 20 distinct names in the body.
    QTest::newRow("Appeal - Donation Request")
        << i++ << "appeal"
        << "Compelling donation appeal with impact statistics"
        << "{{first_name}}, Your Support Can Make a Difference"
        << "Help us reach our goal of {{fundraising_goal}}"
        << QStringList{"appeal_headline",   "appeal_subheadline", "story_paragraph", "stat1_number",
                       "stat1_label",       "stat2_number",       "stat2_label",     "stat3_number",
                       "stat3_label",       "donate_link_25",     "donate_link_50",  "donate_link_100",
                       "donate_link_other", "closing_message",    "first_name"} +
               signature;
    // The year is used in both subject and body and so is listed, while deadline occurs only in
    // the preview text and is not.
    QTest::newRow("Appeal - Year-End Giving")
        << i++ << "appeal"
        << "End-of-year tax-deductible donation appeal"
        << "Last Chance for Tax-Deductible Giving in {{year}}"
        << "Make your year-end gift count - deadline {{deadline}}"
        << QStringList{"days_remaining", "year_end_message", "amount_raised", "goal_amount", "progress_percent",
                       "impact_message", "ein_number",       "year",          "first_name"} +
               button;
    // Two reply links replace the shared button; invitation_buttons() checks how they are styled.
    QTest::newRow("Event - Invitation") << i++ << "event"
                                        << "Elegant event invitation with RSVP functionality"
                                        << "You're Invited: {{event_name}}"
                                        << "Join us on {{event_date}} for {{event_name}}"
                                        << QStringList{"event_name",      "invitation_message", "event_date",
                                                       "event_time",      "event_location",     "event_address",
                                                       "dress_code",      "additional_info",    "rsvp_deadline",
                                                       "rsvp_accept_url", "rsvp_decline_url",   "first_name"};
    QTest::newRow("Event - Reminder") << i++ << "event"
                                      << "Friendly reminder for upcoming registered events"
                                      << "Reminder: {{event_name}} is {{time_until_event}}"
                                      << "Don't forget! {{event_name}} is coming up on {{event_date}}"
                                      << QStringList{"event_name",    "time_until_event", "event_date",
                                                     "event_time",    "event_location",   "event_address",
                                                     "what_to_bring", "contact_email",    "first_name"} +
                                             button;
    QTest::newRow("Thank You - Donation")
        << i++ << "thank_you"
        << "Heartfelt thank you for donations with impact summary"
        << "Thank You, {{first_name}}! Your Gift Makes a Difference"
        << "Your generous donation of {{donation_amount}} will help..."
        << QStringList{"donation_amount", "donation_date", "transaction_id", "ein_number", "impact_message",
                       "share_facebook",  "share_twitter", "share_linkedin", "first_name"} +
               signature;
    QTest::newRow("Welcome - New Subscriber")
        << i++ << "welcome"
        << "Warm welcome email for new newsletter subscribers"
        << "Welcome to {{organization_name}}, {{first_name}}!"
        << "Thank you for joining our community. Here's what to expect..."
        << QStringList{"about_link", "volunteer_link", "donate_link", "first_name"};
    QTest::newRow("Update - General") << i++ << "update"
                                      << "Simple, clean template for general updates and announcements"
                                      << "Update from {{organization_name}}"
                                      << "{{preview_text}}"
                                      << QStringList{"main_content", "first_name"} + signature + button;
}

void TestBuiltinTemplates::each_template() {
    QFETCH(int, index);
    QFETCH(QString, category);
    QFETCH(QString, description);
    QFETCH(QString, subject);
    QFETCH(QString, preview);
    QFETCH(QStringList, body_tokens);

    // Comes before the indexed access, because a failed QCOMPARE leaves the function and so
    // at(index) is not reached with a shorter list. It also fails when a template is added without
    // a row here.
    QCOMPARE(BUILTIN_TEMPLATES().size(), 13);
    const QVariantMap tmpl = BUILTIN_TEMPLATES().at(index);
    // The row's name doubles as the expected template name, so a row out of order fails here
    // first.
    QCOMPARE(field(tmpl, "name"), QString::fromUtf8(QTest::currentDataTag()));
    QCOMPARE(field(tmpl, "category"), category);
    QCOMPARE(field(tmpl, "description"), description);
    QCOMPARE(field(tmpl, "subject_template"), subject);
    QCOMPARE(field(tmpl, "preview_text"), preview);

    // Exactly the listed tokens plus the footer's: a misspelt token shows up here.
    const QString body = field(tmpl, "html_body");
    // Only html_body is scanned. Tokens found just in the subject or preview text, such as month
    // in "Newsletter - Classic", must stay out of the row's list.
    QCOMPARE(as_set(TokenSyntax::extract(body)), as_set(body_tokens + FOOTER_TOKENS));
    QVERIFY(body.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">")));
    // The quote after the class name is left off so that further classes may follow "container".
    QVERIFY(body.contains(QStringLiteral("class=\"container")));
    QVERIFY(!body.contains(QStringLiteral("{c:")));
    // The footer is the last row of the container.
    const qsizetype footer = body.lastIndexOf(QStringLiteral("{{unsubscribe_links}}"));
    // If the token were absent, footer would be -1, the search would start at the last character
    // and find nothing, and -1 > -1 would fail the check.
    QVERIFY(body.indexOf(QStringLiteral("</tr>"), footer) > footer);
    QCOMPARE(body.mid(footer).count(QStringLiteral("<tr>")), 0);

    // Balanced markup: an unclosed table or cell breaks the layout in mail clients.
    for (const char* tag : {"table", "tr", "td", "p", "a", "div", "h1", "h2", "h3", "ul", "li", "strong", "span"}) {
        // The character after the name must be a space or the closing bracket, so "p" does not
        // also count pre tags and "a" does not count abbr tags. Only the totals of opening and
        // closing tags are compared, not their nesting.
        const QRegularExpression open(QStringLiteral("<%1[\\s>]").arg(QLatin1String(tag)));
        QCOMPARE(body.count(open), body.count(QStringLiteral("</%1>").arg(QLatin1String(tag))));
    }

    // The joined errors become the failure message, so a failing row shows what the validator
    // objected to.
    const ValidationResult validation = TemplateRenderer().validate_template(tmpl);
    QVERIFY2(validation.is_valid, qPrintable(validation.errors.join(u'|')));

    // Preview fills every token of body and subject; the title's single-brace
    // "{subject}" survives.
    const RenderResult preview_result = TemplateRenderer().preview_render(tmpl);
    QVERIFY(!preview_result.subject.contains(QStringLiteral("{{")));
    QVERIFY(preview_result.html_body.contains(QStringLiteral("<title>{subject}</title>")));
    QVERIFY(!preview_result.html_body.contains(QStringLiteral("{{")));
    // The absence of double braces would also hold if tokens were replaced by nothing, so these
    // two checks look for text that must be visible in the result.
    QVERIFY(preview_result.html_body.contains(QStringLiteral("Sample Organization")));
    QVERIFY(preview_result.html_body.contains(QStringLiteral(">Unsubscribe</a>")));
}

void TestBuiltinTemplates::lookups() {
    // Position 2 is the index that the data rows give to "Newsletter - Classic".
    QCOMPARE(field(get_template_by_name(QStringLiteral("Newsletter - Classic")).value(), "html_body"),
             field(BUILTIN_TEMPLATES().at(2), "html_body"));
    // Names match by exact case, and an unknown or empty name gives no value instead of some
    // default template.
    QVERIFY(!get_template_by_name(QStringLiteral("newsletter - classic")).has_value());
    QVERIFY(!get_template_by_name(QString()).has_value());

    // Keeps the order of the list, so the comparisons below check order as well as content. The
    // three "update" templates sit at positions 0, 1 and 12 and must come back in that order.
    const auto names = [](const QList<QVariantMap>& list) {
        QStringList out;
        for (const QVariantMap& t : list)
            out << field(t, "name");
        return out;
    };
    // The extra parentheses are needed because the preprocessor would split the macro's arguments
    // at the commas inside the braces. The lists with a single name do without them.
    QCOMPARE(names(get_templates_by_category(QStringLiteral("update"))),
             (QStringList{"Blank - Custom HTML", "Blank - Minimal", "Update - General"}));
    QCOMPARE(names(get_templates_by_category(QStringLiteral("alert"))), QStringList{"Announcement - Urgent"});
    // The named constants must select the same templates as the literal category texts used in the
    // data rows.
    QCOMPARE(names(get_templates_by_category(TemplateCategory::THANK_YOU)), QStringList{"Thank You - Donation"});
    QCOMPARE(get_templates_by_category(TemplateCategory::UPDATE).size(), 3);
    // The category must match as a whole: "newsletters" finds nothing although "newsletter"
    // exists.
    QVERIFY(get_templates_by_category(QStringLiteral("newsletters")).isEmpty());

    // Looking up by name returns a single template, so a second one with the same name could not
    // be told apart there. With a duplicate, the set would be smaller than the list.
    QSet<QString> unique;
    for (const QVariantMap& t : BUILTIN_TEMPLATES())
        unique.insert(field(t, "name"));
    QCOMPARE(unique.size(), BUILTIN_TEMPLATES().size());
}

void TestBuiltinTemplates::container_variants() {
    // Returns the inline style of the first element whose class begins with "container"; the style
    // attribute must follow the class within the same tag. Without a match the result is empty,
    // which makes the contains() checks below fail.
    const auto container_style = [](const char* name) {
        static const QRegularExpression re(QStringLiteral("class=\"container[^\"]*\"[^>]*style=\"([^\"]*)\""));
        return re.match(field(get_template_by_name(QString::fromLatin1(name)).value(), "html_body")).captured(1);
    };
    // "Event - Reminder" stands for the plain container. The templates checked after it each
    // differ from it in one property: a shadow, a larger corner radius or a border.
    const QString standard = container_style("Event - Reminder");
    QVERIFY(standard.contains(QStringLiteral("max-width: 600px")));
    QVERIFY(standard.contains(QStringLiteral("background-color: #ffffff")));
    QVERIFY(standard.contains(QStringLiteral("border-radius: 8px")));
    QVERIFY(standard.contains(QStringLiteral("overflow: hidden")));
    QVERIFY(!standard.contains(QStringLiteral("shadow")));
    QVERIFY(container_style("Newsletter - Classic").contains(QStringLiteral("box-shadow: 0 2px 8px rgba(0,0,0,0.1)")));
    QVERIFY(container_style("Newsletter - Modern").contains(QStringLiteral("border-radius: 12px")));
    QVERIFY(container_style("Announcement - Urgent").contains(QStringLiteral("border: 2px solid #dc2626")));
}

// Each pattern ties a cell to its link: the colour must be the last declaration in the cell's
// style, with only white space between the cell and the link. Styling the wrong button would
// therefore fail, even if both colours occur in the body. The braces are escaped because they have
// a meaning of their own in a regular expression.
void TestBuiltinTemplates::invitation_buttons() {
    const QString body = field(get_template_by_name(QStringLiteral("Event - Invitation")).value(), "html_body");
    // Accept: filled in the secondary colour; Decline: outlined in the medium text colour.
    QVERIFY(QRegularExpression(
                QStringLiteral("background-color: #059669;\">\\s*<a href=\"\\{\\{rsvp_accept_url\\}\\}\"[^>]*"
                               "color: #ffffff;[^>]*>Accept</a>"))
                .match(body)
                .hasMatch());
    // The link's text colour must equal the border colour, #4b5563, so the outline and the label
    // change together.
    QVERIFY(QRegularExpression(
                QStringLiteral("border: 2px solid #4b5563;\">\\s*<a href=\"\\{\\{rsvp_decline_url\\}\\}\"[^>]*"
                               "color: #4b5563;[^>]*>Decline</a>"))
                .match(body)
                .hasMatch());
}

// Inline styles win over a style sheet unless its rule is marked important, and the templates
// carry their layout inline. A media rule without the mark could therefore have no effect on a
// narrow screen or in dark mode.
void TestBuiltinTemplates::wrapper_media_rules_are_important() {
    const QString doc = wrap_template(QStringLiteral("<p>x</p>"));
    const qsizetype media = doc.indexOf(QStringLiteral("@media only screen and (max-width: 600px)"));
    const qsizetype dark = doc.indexOf(QStringLiteral("@media (prefers-color-scheme: dark)"));
    // The slice below runs from the narrow-screen block to the end of the style element after the
    // dark block, so it covers both only if they stand in this order.
    QVERIFY(media > 0 && dark > media);
    const QString rules = doc.mid(media, doc.indexOf(QStringLiteral("</style>"), dark) - media);
    // A value may not contain a brace or semicolon, so the conditions in the media lines, such as
    // "max-width: 600px) {", are not taken for declarations. A declaration has to end in a
    // semicolon to be seen.
    static const QRegularExpression declaration(QStringLiteral("[a-z-]+:\\s*[^;{}]+;"));
    int count = 0;
    for (auto it = declaration.globalMatch(rules); it.hasNext(); ++count) {
        const QString d = it.next().captured(0);
        QVERIFY2(d.endsWith(QStringLiteral("!important;")), qPrintable(d));
    }
    // Without the count, the loop would also pass if the pattern matched nothing. Adding or
    // removing a declaration in these blocks means changing this number.
    QCOMPARE(count, 7);
    QVERIFY(doc.contains(QStringLiteral("<!--[if mso]>")));
    // The content must stand unchanged and directly inside the padded cell, with a line break
    // before it.
    QVERIFY(doc.contains(QStringLiteral("<td align=\"center\" style=\"padding: 20px 10px;\">\n<p>x</p>")));
}

// Runs with a core application only, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestBuiltinTemplates)
#include "test_builtin_templates.moc"
