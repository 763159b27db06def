/*
 * Checks how TemplateRenderer fills {{token}} placeholders in a template's body, subject and
 * preview text, how it reports tokens left without a value, and how it judges a template before
 * use. Templates are passed as plain maps built by one helper, apart from one test that hands over
 * a stored EmailTemplate. The table tests come in pairs: a slot ending in _data fills the rows,
 * and Qt Test runs the slot of the same name once per row, where QFETCH reads the columns by name.
 * The tests share no state, so each can run alone.
 */
#include "models/EmailTemplate.h"
#include "services/TemplateRenderer.h"
#include "services/TokenSyntax.h"
#include "services/UnsubscribeLink.h"

#include <QtTest>

using namespace brevlon;

namespace {

// Builds the map form of a template that the renderer accepts. The preview defaults to a null
// QString, and the merge test relies on this: the result's preview_text then holds no value. The
// default subject has no tokens, so in a body test the missing tokens come from the body alone.
QVariantMap body_template(const QString& body, const QString& subject = QStringLiteral("Subject"),
                          const QString& preview = QString()) {
    return {{QStringLiteral("name"), QStringLiteral("Fixture")},
            {QStringLiteral("html_body"), body},
            {QStringLiteral("subject_template"), subject},
            {QStringLiteral("preview_text"), preview}};
}

// Works on a copy, so the caller's list keeps its order. Sorting keeps duplicates, so a token
// reported twice still fails against an expected list that names it once.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

// Qt Test takes its test functions from the private slots, so a new check has to be declared in
// this section. A data slot is used only if its name matches a test slot exactly, plus the _data
// ending.
class TestTemplateRenderer : public QObject {
    Q_OBJECT

  private slots:
    void token_syntax_data();
    void token_syntax();
    void escaping_data();
    void escaping();
    void subject_is_single_line_plain_text();
    void render_merges_defaults_override_and_preview();
    void missing_tokens_across_texts();
    void validate_template_data();
    void validate_template();
    void render_for_subscriber_names_data();
    void render_for_subscriber_names();
    void render_for_subscriber_values();
    void preview_render_fills_every_token();
    void preview_of_stored_record_uses_body_tokens_only();
    void create_renderer_defaults();
};

// The rows fix the token grammar: two opening braces, one or more letters, digits or underscores,
// and two closing braces, with nothing else between them. The tokens column is what extraction
// finds, and missing is the part of it that has no value.
void TestTemplateRenderer::token_syntax_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<QStringList>("missing");

    const QVariantMap ada{{QStringLiteral("first_name"), QStringLiteral("Ada")}};
    QTest::newRow("plain") << "Hi {{first_name}}!" << ada << "Hi Ada!" << QStringList{"first_name"} << QStringList{};
    QTest::newRow("every occurrence") << "{{first_name}}, {{first_name}}" << ada << "Ada, Ada"
                                      << QStringList{"first_name"} << QStringList{};
    QTest::newRow("adjacent") << "{{a}}{{b}}" << QVariantMap{{"a", "1"}, {"b", "2"}} << "12" << QStringList{"a", "b"}
                              << QStringList{};
    QTest::newRow("spaces inside braces")
        << "Hi {{ first_name }}" << ada << "Hi {{ first_name }}" << QStringList{} << QStringList{};
    QTest::newRow("single braces") << "Hi {first_name}" << ada << "Hi {first_name}" << QStringList{} << QStringList{};
    // The inner two braces on each side form the token, and the outermost brace on each side stays
    // as text, so the value Ada ends up between single braces.
    QTest::newRow("triple braces") << "{{{first_name}}}" << ada << "{Ada}" << QStringList{"first_name"}
                                   << QStringList{};
    // A brace cannot be part of a name, so only {{x}} matches. Filling it with "name" produces the
    // text {{first_name}}, which has to stay: replacement makes one pass and does not read its own
    // output.
    QTest::newRow("token inside a broken token")
        << "{{first_{{x}}}}" << QVariantMap{{"x", "name"}} << "{{first_name}}" << QStringList{"x"} << QStringList{};
    // A value that looks like a token is inserted as it is. It is not counted as missing either,
    // so a subscriber whose name contains braces does not make a mail look incomplete.
    QTest::newRow("value is not scanned again") << "{{first_name}}" << QVariantMap{{"first_name", "{{last_name}}"}}
                                                << "{{last_name}}" << QStringList{"first_name"} << QStringList{};
    // The token stays visible at each place where it stands, but three occurrences give one entry
    // in the missing list.
    QTest::newRow("unknown stays and is missing once")
        << "{{x}} {{x}} {{x}}" << ada << "{{x}} {{x}} {{x}}" << QStringList{"x"} << QStringList{"x"};
    QTest::newRow("case sensitive") << "{{First_Name}}" << ada << "{{First_Name}}" << QStringList{"First_Name"}
                                    << QStringList{"First_Name"};
    QTest::newRow("hyphen is not a word char")
        << "{{first-name}}" << ada << "{{first-name}}" << QStringList{} << QStringList{};
    QTest::newRow("dot is not a word char")
        << "{{first.name}}" << ada << "{{first.name}}" << QStringList{} << QStringList{};
    QTest::newRow("empty braces") << "{{}}" << ada << "{{}}" << QStringList{} << QStringList{};
    // One closing brace, or none before the text ends, does not complete a token. Both pieces stay
    // plain text, and nothing is reported as missing.
    QTest::newRow("unclosed") << "{{first_name} and {{first_name" << ada << "{{first_name} and {{first_name"
                              << QStringList{} << QStringList{};
    // A name needs no letter and may begin with a digit, so a rule taken from programming language
    // identifiers would be too strict here.
    QTest::newRow("digits only") << "{{2025}}" << QVariantMap{{"2025", "y"}} << "y" << QStringList{"2025"}
                                 << QStringList{};
    QTest::newRow("letters of other scripts")
        << QString::fromUtf8("{{prénom}} {{名前}}")
        << QVariantMap{{QString::fromUtf8("prénom"), "Zoé"}, {QString::fromUtf8("名前"), "Kei"}}
        << QString::fromUtf8("Zoé Kei") << QStringList{QString::fromUtf8("prénom"), QString::fromUtf8("名前")}
        << QStringList{};
    // This letter takes two UTF-16 units in a QString. Looking at each unit alone would find a
    // surrogate and no letter, so the match has to judge whole code points.
    QTest::newRow("letter outside the basic plane")
        << QString::fromUtf8("{{a𝒜}}") << QVariantMap{{QString::fromUtf8("a𝒜"), "ok"}} << "ok"
        << QStringList{QString::fromUtf8("a𝒜")} << QStringList{};
    // The emoji is a surrogate pair too, but a symbol and not a letter. Accepting surrogates as
    // word characters in general would pass the row above and fail this one.
    QTest::newRow("emoji is not a word char")
        << QString::fromUtf8("{{a😀}}") << ada << QString::fromUtf8("{{a😀}}") << QStringList{} << QStringList{};
    // An empty string still counts as a value: the token is replaced by nothing and is not
    // missing.
    QTest::newRow("empty value") << "Dear {{first_name}}," << QVariantMap{{"first_name", ""}} << "Dear ,"
                                 << QStringList{"first_name"} << QStringList{};
    QTest::newRow("no tokens") << "plain text" << ada << "plain text" << QStringList{} << QStringList{};
}

// Extraction and rendering are checked against the same row, so they cannot come to disagree about
// what a token is. Escaping is off, so the expected text can hold the values just as they were
// given.
void TestTemplateRenderer::token_syntax() {
    QFETCH(QString, text);
    QFETCH(QVariantMap, values);
    QFETCH(QString, expected);
    QFETCH(QStringList, tokens);
    QFETCH(QStringList, missing);

    QCOMPARE(sorted(TemplateRenderer::extract_tokens(text)), sorted(tokens));
    const RenderResult result = TemplateRenderer(false).render(body_template(text), values);
    QCOMPARE(result.html_body, expected);
    QCOMPARE(sorted(result.missing_tokens), sorted(missing));
    // A result is complete exactly when its missing list is empty, so callers may test either.
    QCOMPARE(result.is_complete(), missing.isEmpty());
}

// Both kinds of quote are escaped along with the ampersand and angle brackets, because a value may
// also be placed inside an attribute, where a bare quote would end it.
void TestTemplateRenderer::escaping_data() {
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("on: ampersand and tag") << true << "Tom & <b>Jerry</b>"
                                           << "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;";
    QTest::newRow("on: both quotes") << true << "\"it's\""
                                     << "&quot;it&#x27;s&quot;";
    // A value is taken as plain text, so the ampersand of something that already looks like a
    // character reference is escaped again. The reader then sees the value exactly as it was
    // entered.
    QTest::newRow("on: existing reference escaped again") << true << "&amp;"
                                                          << "&amp;amp;";
    QTest::newRow("off: unchanged") << false << "Tom & <b>Jerry</b> \"it's\""
                                    << "Tom & <b>Jerry</b> \"it's\"";
}

// The same value goes into an attribute, into element text and into the preview, since escaping
// has to hold in all three places. The template's own tags stay untouched; escaping applies to
// inserted values.
void TestTemplateRenderer::escaping() {
    QFETCH(bool, escape);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const auto tmpl =
        body_template(QStringLiteral("<a title=\"{{v}}\">{{v}}</a>"), QStringLiteral("S"), QStringLiteral("P {{v}}"));
    const RenderResult result = TemplateRenderer(escape).render(tmpl, {{QStringLiteral("v"), value}});
    // One call of arg fills both places, because it replaces each occurrence of the lowest
    // numbered marker.
    QCOMPARE(result.html_body, QStringLiteral("<a title=\"%1\">%1</a>").arg(expected));
    QCOMPARE(result.preview_text.value(), QStringLiteral("P ") + expected);
}

// Escaping is switched on here to show that the subject is exempt: the apostrophe and ampersand
// arrive as typed. The CR LF in the template and the LF in the value each turn into one space, so
// the text after them cannot begin a header of its own.
void TestTemplateRenderer::subject_is_single_line_plain_text() {
    // The subject becomes a header line: no character references, no line breaks.
    const auto tmpl = body_template(QStringLiteral("{{unsubscribe_links}}"), QStringLiteral("Hi {{name}}\r\nX: y"));
    const QString links = UnsubscribeLink::links_html(QStringLiteral("#u"));
    const RenderResult result = TemplateRenderer(true).render(
        tmpl, {{QStringLiteral("name"), QStringLiteral("O'Brien & Co\nBcc: evil@example.com")},
               {QStringLiteral("unsubscribe_links"), links}});
    QCOMPARE(result.subject, QStringLiteral("Hi O'Brien & Co Bcc: evil@example.com X: y"));
    // The links block is the system's own markup and is never escaped.
    QCOMPARE(result.html_body, links);
}

// Shows which source wins. Values passed to render beat the defaults given to the constructor, and
// the defaults fill what is left: first_name is Ada when the call supplies it and Nobody
// otherwise.
void TestTemplateRenderer::render_merges_defaults_override_and_preview() {
    const TemplateRenderer renderer(true, {{QStringLiteral("organization_name"), QStringLiteral("Default Org")},
                                           {QStringLiteral("first_name"), QStringLiteral("Nobody")}});
    const auto tmpl = body_template(QStringLiteral("{{first_name}} at {{organization_name}}"),
                                    QStringLiteral("From {{organization_name}}"));

    RenderResult result = renderer.render(tmpl, {{QStringLiteral("first_name"), QStringLiteral("Ada")}});
    QCOMPARE(result.html_body, QStringLiteral("Ada at Default Org"));
    QCOMPARE(result.subject, QStringLiteral("From Default Org"));
    QVERIFY(!result.preview_text.has_value());
    QVERIFY(result.warnings.isEmpty());

    // The override takes the place of the template's subject and has its own tokens filled in the
    // same way.
    result = renderer.render(tmpl, {}, QStringLiteral("Override for {{first_name}}"));
    QCOMPARE(result.subject, QStringLiteral("Override for Nobody"));
    // An empty override counts as no override, so the template's subject is used and the mail does
    // not go out without one.
    result = renderer.render(tmpl, {}, QString(""));
    QCOMPARE(result.subject, QStringLiteral("From Default Org"));

    // Non-text values are converted to text.
    result = renderer.render(body_template(QStringLiteral("{{n}}")), {{QStringLiteral("n"), 42}});
    QCOMPARE(result.html_body, QStringLiteral("42"));
}

// Missing names are gathered from body, subject and preview into one list without duplicates:
// event_name stands three times in two texts and is listed once.
void TestTemplateRenderer::missing_tokens_across_texts() {
    const auto tmpl =
        body_template(QStringLiteral("<p>Hello {{first_name}}, see {{event_name}} {{event_name}}</p>"),
                      QStringLiteral("{{event_name}} for {{first_name}}"), QStringLiteral("{{preview_extra}}"));
    const RenderResult result =
        TemplateRenderer().render(tmpl, {{QStringLiteral("first_name"), QStringLiteral("Ada")}});
    QCOMPARE(result.html_body, QStringLiteral("<p>Hello Ada, see {{event_name}} {{event_name}}</p>"));
    QCOMPARE(result.subject, QStringLiteral("{{event_name}} for Ada"));
    QCOMPARE(result.preview_text.value(), QStringLiteral("{{preview_extra}}"));
    QCOMPARE(sorted(result.missing_tokens), (QStringList{"event_name", "preview_extra"}));
    // All missing names share one warning. Only its beginning is compared because two names could
    // come in either order; the render with a single missing token below can check the full text.
    QCOMPARE(result.warnings.size(), 1);
    QVERIFY(result.warnings.first().startsWith(QStringLiteral("Missing personalizations: ")));
    QVERIFY(!result.is_complete());

    const RenderResult one = TemplateRenderer().render(body_template(QStringLiteral("Hi {{first_name}} {{other}}")),
                                                       {{QStringLiteral("first_name"), "Ada"}});
    QCOMPARE(one.warnings, QStringList{QStringLiteral("Missing personalizations: other")});
}

// Errors make a template invalid, warnings do not. A blank body or a malformed token name is an
// error, while absent compliance tokens or an empty subject only produce a warning.
void TestTemplateRenderer::validate_template_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("tokens");

    // Contains the three tokens that the compliance check looks for, so rows built on it get no
    // such warning and show their own result alone.
    const QString compliant = QStringLiteral("{{unsubscribe_url}} {{organization_name}} {{organization_address}}");
    QTest::newRow("compliant") << compliant << "Hi {{first_name}}" << true << QStringList{} << QStringList{}
                               << QStringList{"unsubscribe_url", "organization_name", "organization_address",
                                              "first_name"};
    QTest::newRow("only unsubscribe url")
        << "<a href=\"{{unsubscribe_url}}\">x</a>"
        << "Subject" << true << QStringList{}
        << QStringList{"Missing compliance tokens (recommended): organization_name, organization_address"}
        << QStringList{"unsubscribe_url"};
    // The subject's token is listed among the required tokens, yet compliance is judged by the
    // body alone, so organization_name is still named in the warning.
    QTest::newRow("compliance tokens in subject do not count")
        << "<p>x</p>"
        << "{{organization_name}}" << true << QStringList{}
        << QStringList{"Missing compliance tokens (recommended): unsubscribe_url, organization_name, "
                       "organization_address"}
        << QStringList{"organization_name"};
    // Whitespace alone counts as empty. Validation does not stop at this error, so the compliance
    // warning appears beside it.
    QTest::newRow("blank body") << "   \n\t "
                                << "Subject" << false << QStringList{"Template HTML body is empty"}
                                << QStringList{"Missing compliance tokens (recommended): unsubscribe_url, "
                                               "organization_name, organization_address"}
                                << QStringList{};
    QTest::newRow("no subject") << compliant << "" << true << QStringList{}
                                << QStringList{"Template has no default subject line"}
                                << QStringList{"unsubscribe_url", "organization_name", "organization_address"};
    // The token syntax accepts these names, so they appear as required tokens, but validation
    // rejects a name made of underscores alone. {{___}} stands in both body and subject and still
    // gives one error.
    QTest::newRow("underscore-only names")
        << compliant + " {{___}}"
        << "{{_}} {{___}}" << false << QStringList{"Invalid token name: ___", "Invalid token name: _"} << QStringList{}
        << QStringList{"unsubscribe_url", "organization_name", "organization_address", "___", "_"};
    // One letter or digit among the underscores is enough for a valid name.
    QTest::newRow("underscores around letters are fine")
        << compliant + " {{_a_}} {{__1}}"
        << "S" << true << QStringList{} << QStringList{}
        << QStringList{"unsubscribe_url", "organization_name", "organization_address", "_a_", "__1"};
}

void TestTemplateRenderer::validate_template() {
    QFETCH(QString, body);
    QFETCH(QString, subject);
    QFETCH(bool, valid);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, tokens);

    // Errors and tokens are compared in sorted order, but warnings as they stand. The order of the
    // names inside the compliance text is therefore part of what is checked.
    const ValidationResult result = TemplateRenderer().validate_template(body_template(body, subject));
    QCOMPARE(result.is_valid, valid);
    QCOMPARE(sorted(result.errors), sorted(errors));
    QCOMPARE(result.warnings, warnings);
    QCOMPARE(sorted(result.required_tokens), sorted(tokens));
}

// Without a given first name, the full name is split at whitespace: the first word becomes
// first_name, and the rest, joined by single spaces, becomes last_name.
void TestTemplateRenderer::render_for_subscriber_names_data() {
    QTest::addColumn<QVariantMap>("data");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    QTest::newRow("three words") << QVariantMap{{"name", "Ada King Lovelace"}} << "Ada"
                                 << "King Lovelace";
    // When the split is used, it sets both parts. Ada leaves nothing for the last name, so the
    // given Byron is replaced by empty text and the two sources are not mixed.
    QTest::newRow("one word, given last name replaced") << QVariantMap{{"name", "Ada"}, {"last_name", "Byron"}} << "Ada"
                                                        << "";
    QTest::newRow("extra whitespace") << QVariantMap{{"name", "  Ada \t King\n Lovelace "}} << "Ada"
                                      << "King Lovelace";
    // A given first name switches the split off, and the given last name is kept with it, so King
    // does not appear.
    QTest::newRow("given first name wins")
        << QVariantMap{{"name", "Ada King"}, {"first_name", "Augusta"}, {"last_name", "Byron"}} << "Augusta"
        << "Byron";
    QTest::newRow("no name") << QVariantMap{} << ""
                             << "";
}

// The brackets and the bar make an empty part visible: the name Ada gives [Ada|]. A last name that
// was left out of the values would show up as the token's own text instead.
void TestTemplateRenderer::render_for_subscriber_names() {
    QFETCH(QVariantMap, data);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const RenderResult result = TemplateRenderer().render_for_subscriber(
        body_template(QStringLiteral("[{{first_name}}|{{last_name}}]")), data, {}, QStringLiteral("u"));
    QCOMPARE(result.html_body, QStringLiteral("[%1|%2]").arg(first, last));
}

// Brings each source of values together in one body: subscriber, custom fields, organisation,
// links and additional tokens. A custom field is reached under its key with custom_ in front, so
// city becomes custom_city.
void TestTemplateRenderer::render_for_subscriber_values() {
    const auto tmpl =
        body_template(QStringLiteral("{{name}}|{{email}}|{{organization_name}}|{{organization_address}}|"
                                     "{{unsubscribe_url}}|{{preferences_url}}|{{custom_city}}|{{extra}}"));
    const QVariantMap subscriber{{QStringLiteral("name"), QStringLiteral("Ada Lovelace")},
                                 {QStringLiteral("email"), QStringLiteral("ada@example.org")},
                                 {QStringLiteral("custom_fields"), QVariantMap{{QStringLiteral("city"), "London"}}}};
    const QVariantMap org{{QStringLiteral("name"), QStringLiteral("Helpers")},
                          {QStringLiteral("address"), QStringLiteral("1 Road\nTown")}};
    const TemplateRenderer renderer(false);

    // The empty fifth argument is the preferences link. With none given, preferences_url takes the
    // unsubscribe link, which is why the same address is expected twice.
    RenderResult result = renderer.render_for_subscriber(tmpl, subscriber, org, QStringLiteral("https://u/1"), {},
                                                         {{QStringLiteral("extra"), QStringLiteral("E")}});
    QCOMPARE(result.html_body,
             QStringLiteral("Ada Lovelace|ada@example.org|Helpers|1 Road\nTown|https://u/1|https://u/1|London|E"));
    QVERIFY(result.is_complete());

    // Additional tokens override everything, an explicit preferences link is kept.
    result = renderer.render_for_subscriber(
        tmpl, subscriber, {}, QStringLiteral("https://u/1"), QStringLiteral("https://p/1"),
        {{QStringLiteral("name"), QStringLiteral("Override")}, {QStringLiteral("extra"), QStringLiteral("E")}});
    // An empty organisation map gives empty text for both organisation tokens, hence the three
    // bars in a row after the email address.
    QCOMPARE(result.html_body, QStringLiteral("Override|ada@example.org|||https://u/1|https://p/1|London|E"));
}

// Preview values come from the caller first, then from built-in samples such as the button text. A
// token known to neither shows its own name in square brackets, so a preview has no missing
// tokens.
void TestTemplateRenderer::preview_render_fills_every_token() {
    const auto tmpl =
        body_template(QStringLiteral("{{first_name}} {{event_name}} {{button_text}} {{unsubscribe_links}}"),
                      QStringLiteral("{{subject_line}} for {{name}}"));
    const RenderResult result =
        TemplateRenderer().preview_render(tmpl, {{QStringLiteral("first_name"), QStringLiteral("Zoe & Co")}});
    QVERIFY(result.is_complete());
    QCOMPARE(result.subject, QStringLiteral("[subject_line] for John Smith"));
    // The sample block links to a bare fragment and not to a subscriber's own link. It passes
    // unescaped although the ampersand in the first name shows that escaping is on by default.
    const QString links = UnsubscribeLink::links_html(QStringLiteral("#unsubscribe"));
    QCOMPARE(result.html_body, QStringLiteral("Zoe &amp; Co [event_name] Click Here ") + links);
}

// For a stored record, sample values are prepared from the body's tokens only. The subject's token
// therefore gets no bracketed name, stays as written and is reported missing, unlike in the map
// form tested above.
void TestTemplateRenderer::preview_of_stored_record_uses_body_tokens_only() {
    EmailTemplate stored(QStringLiteral("Stored"), QStringLiteral("update"), QStringLiteral("{{first_name}}"));
    stored.set_subject_template(QStringLiteral("{{subject_line}}"));
    const RenderResult result = TemplateRenderer().preview_render(stored);
    QCOMPARE(result.html_body, QStringLiteral("John"));
    QCOMPARE(result.subject, QStringLiteral("{{subject_line}}"));
    QCOMPARE(result.missing_tokens, QStringList{QStringLiteral("subject_line")});
}

// Without organisation data the factory sets no defaults, and both tokens are missing. Once a map
// is given, even with one key, the absent key becomes empty text, so a name alone renders as A&B
// followed by the slash. In the last render, the value passed to the call replaces the empty
// default.
void TestTemplateRenderer::create_renderer_defaults() {
    const auto tmpl = body_template(QStringLiteral("{{organization_name}}/{{organization_address}}"));
    QCOMPARE(create_renderer().render(tmpl, {}).missing_tokens.size(), 2);

    const TemplateRenderer named = create_renderer(false, QVariantMap{{QStringLiteral("name"), QStringLiteral("A&B")}});
    QVERIFY(!named.escape_html());
    QCOMPARE(named.render(tmpl, {}).html_body, QStringLiteral("A&B/"));
    QCOMPARE(create_renderer(true, QVariantMap{{QStringLiteral("address"), QStringLiteral("Street")}})
                 .render(tmpl, {{QStringLiteral("organization_name"), QStringLiteral("Given")}})
                 .html_body,
             QStringLiteral("Given/Street"));
}

// Creates a core application without a GUI, so the tests run without a display. The moc include
// has to follow because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTemplateRenderer)
#include "test_template_renderer.moc"
