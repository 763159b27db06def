/*
 * Checks how TokenEditorWidget turns a template into input fields and turns typed values back into
 * HTML and a subject line. The usual path is set_template(), then set_field_text() or
 * set_values(), then render_template(), render_subject() or get_values(). Rendering has two forms:
 * the stored form fills content tokens and leaves system tokens such as {{first_name}} in place,
 * while the preview form, asked for with true, fills system tokens as well. Preview values come
 * from TokenSampleValues and from the organization details in the settings manager, which is
 * shared by the tests and cleared before each one.
 */
#include "services/SettingsManager.h"
#include "support/TestSettings.h"
#include "templates/BuiltinTemplates.h"
#include "ui/campaigns/ImageEmbedButton.h"
#include "ui/campaigns/ImageManageButton.h"
#include "ui/campaigns/TokenEditorWidget.h"
#include "ui/campaigns/TokenSampleValues.h"
#include "ui/common/HtmlPreviewBrowser.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace brevlon;

namespace {

// Builds the smallest template map these tests need. The subject defaults to a null string, so
// tests that look only at the body can leave it out.
QVariantMap template_of(const QString& html, const QString& subject = QString()) {
    return {{QStringLiteral("name"), QStringLiteral("Test")},
            {QStringLiteral("category"), QStringLiteral("update")},
            {QStringLiteral("html_body"), html},
            {QStringLiteral("subject_template"), subject}};
}

// Searches the whole widget tree, so labels nested in inner containers are found too, whether or
// not they are visible.
QStringList label_texts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class TestTokenEditor : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    // Qt Test calls init() before each test function and again before each data row, so
    // organization details set by one test do not reach the next.
    void init() { test::TestSettings::clear(); }

    void classic_newsletter_fields_and_badges() {
        TokenEditorWidget editor;
        editor.set_template(get_template_by_name(QStringLiteral("Newsletter - Classic")));
        // QCOMPARE on string lists compares order as well as content, so the tokens must come back
        // alphabetically, as listed here.
        const QStringList content{"article1_excerpt", "article1_title",  "article2_excerpt",  "article2_title",
                                  "button_text",      "button_url",      "featured_content",  "featured_link",
                                  "featured_title",   "intro_paragraph", "newsletter_tagline"};
        QCOMPARE(editor.get_content_tokens(), content);
        QCOMPARE(editor.get_system_tokens(), (QStringList{"first_name", "month", "organization_address",
                                                          "organization_name", "unsubscribe_links", "year"}));
        // The tokens that need a multi-line box. The comparison below works in both directions: a
        // long-text token shown as a single-line field fails, and so does a short one shown as a
        // QPlainTextEdit.
        const QSet<QString> multi_line{"article1_excerpt", "article2_excerpt", "featured_content", "intro_paragraph"};
        for (const QString& token : content) {
            QVERIFY2(editor.field(token), qPrintable(token));
            QCOMPARE(qobject_cast<QPlainTextEdit*>(editor.field(token)) != nullptr, multi_line.contains(token));
        }
        // Samples are hints, never content: every field starts empty.
        for (const QString& token : content)
            QVERIFY2(editor.field_text(token).isEmpty(), qPrintable(token));
        // Where a short example exists, it is shown as a placeholder after "e.g.,". A placeholder
        // is not part of the field's text, which is why the emptiness check above still holds.
        QCOMPARE(qobject_cast<QLineEdit*>(editor.field(QStringLiteral("newsletter_tagline")))->placeholderText(),
                 QStringLiteral("e.g., Making a difference together"));
        QCOMPARE(qobject_cast<QLineEdit*>(editor.field(QStringLiteral("button_text")))->placeholderText(),
                 QStringLiteral("e.g., Learn More"));
        // Only the featured content field carries the image buttons.
        QCOMPARE(editor.findChildren<ImageEmbedButton*>().size(), 1);
        QCOMPARE(editor.findChildren<ImageManageButton*>().size(), 1);
        // Ties the button to its field through the field's parent widget. The button may sit at
        // any depth below that parent, so the layout around it can change without breaking this
        // check.
        QVERIFY(editor.field(QStringLiteral("featured_content"))
                    ->parentWidget()
                    ->isAncestorOf(editor.findChildren<ImageEmbedButton*>().first()));
        // This field gets a prompt made from its name instead of an example: featured_title
        // becomes "Enter featured title...".
        QCOMPARE(qobject_cast<QLineEdit*>(editor.field(QStringLiteral("featured_title")))->placeholderText(),
                 QStringLiteral("Enter featured title..."));
        const QStringList labels = label_texts(editor);
        // System tokens appear in two ways: as a bare badge holding the token, and as a bulleted
        // line saying what will fill it.
        QVERIFY(labels.contains(QStringLiteral("{{organization_address}}")));
        QVERIFY(labels.contains(QStringLiteral("• {{year}} → Current year")));
        QVERIFY(labels.contains(QStringLiteral("• {{unsubscribe_links}} → Auto-generated")));
    }

    void placeholders_without_template_or_tokens() {
        TokenEditorWidget editor;
        // A new editor has no template, and its hint must differ from the one for a template
        // without tokens, checked next.
        QVERIFY(label_texts(editor).contains(QStringLiteral("Select a template to see available content fields.")));
        editor.set_template(template_of(QStringLiteral("<p>static</p>")));
        QVERIFY(label_texts(editor).contains(QStringLiteral("This template has no personalization tokens.")));
        // Values cover just the tokens of the current template, so static HTML gives an empty map
        // and no sample values creep in.
        QVERIFY(editor.get_values().isEmpty());
        QVERIFY(editor.render_template().contains(QStringLiteral("static")));
        // Passing nullopt takes the editor back to having no template. Rendering then gives an
        // empty string, not the HTML of the previous template.
        editor.set_template(std::nullopt);
        QVERIFY(editor.render_template().isEmpty());
    }

    // Rows for labels(), which Qt Test pairs with this function through the _data suffix. The
    // column names and types must match the QFETCH lines there.
    void labels_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("label");
        QTest::newRow("words") << "featured_title"
                               << "Featured Title";
        // Underscores separate words, so a number standing alone becomes a word of its own.
        QTest::newRow("digit word") << "key_point_1"
                                    << "Key Point 1";
        // Digits attached to a word stay attached, and the label keeps "Article1" as one word.
        QTest::newRow("letters after digits") << "article1_title"
                                              << "Article1 Title";
        // Some words are replaced instead of just capitalised: cta turns into a whole phrase,
        // while url, rsvp and ein become capitals.
        QTest::newRow("cta") << "cta_text"
                             << "Call-to-Action Text";
        QTest::newRow("cta url") << "cta_url"
                                 << "Call-to-Action URL";
        QTest::newRow("rsvp") << "rsvp_accept_url"
                              << "RSVP Accept URL";
        QTest::newRow("rsvp decline") << "rsvp_decline_url"
                                      << "RSVP Decline URL";
        QTest::newRow("ein") << "ein_number"
                             << "EIN Number";
    }
    void labels() {
        QFETCH(QString, token);
        QFETCH(QString, label);
        QCOMPARE(TokenEditorWidget::label_for(token), label);
    }

    void storage_and_preview_rendering() {
        TokenEditorWidget editor;
        // The headline token appears in both body and subject, so one field has to fill both. The
        // closing_message field is left empty on purpose, to show what happens to its token.
        editor.set_template(
            template_of(QStringLiteral("<h1>{{headline}}</h1><p>Dear {{first_name}},</p><p>{{main_content}}</p>"
                                       "<footer>{{organization_address}}</footer><i>{{closing_message}}</i>"),
                        QStringLiteral("{{headline}} from {{organization_name}}")));
        // The spy starts after set_template(), so signals sent while the fields are being built
        // cannot satisfy the check below.
        QSignalSpy changed(&editor, &TokenEditorWidget::values_changed);
        editor.set_field_text(QStringLiteral("headline"), QStringLiteral("<b>Big</b> news"));
        QVERIFY(changed.count() >= 1);
        // A token typed into a value is kept for send time rather than filled now.
        editor.set_field_text(QStringLiteral("main_content"), QStringLiteral("Hi {{first_name}}, welcome"));

        const QString stored = editor.render_template();
        // The value contains tags, so it goes in as HTML and is not escaped.
        QVERIFY(stored.contains(QStringLiteral("<h1><b>Big</b> news</h1>")));
        QVERIFY(stored.contains(QStringLiteral("Dear {{first_name}},")));
        QVERIFY(stored.contains(QStringLiteral("Hi {{first_name}}, welcome")));
        QVERIFY(stored.contains(QStringLiteral("{{organization_address}}")));
        QVERIFY(stored.contains(QStringLiteral("<i></i>"))); // an empty field removes its token
        QCOMPARE(editor.render_subject(), QStringLiteral("<b>Big</b> news from {{organization_name}}"));

        const QString preview = editor.render_template(true);
        QVERIFY(preview.contains(QStringLiteral("Dear Jane,")));
        // The system token typed into main_content is filled here too, so samples must also reach
        // tokens that arrive inside field values.
        QVERIFY(preview.contains(QStringLiteral("Hi Jane, welcome")));
        // The sample address has two lines, and its line break must become <br> to show up in
        // HTML.
        QVERIFY(preview.contains(QStringLiteral("<footer>123 Main Street<br>Anytown, CA 90210</footer>")));
        QCOMPARE(editor.render_subject(true), QStringLiteral("<b>Big</b> news from Your Organization"));

        // The same editor is used without setting the template again, so the preview has to read
        // the organization details when it renders instead of keeping a copy from set_template().
        get_settings_manager().set_organization_name(QStringLiteral("Harbor Food Bank"));
        get_settings_manager().set_organization_address(QStringLiteral("1 Pier Road\nPort Town"));
        QVERIFY(editor.render_template(true).contains(QStringLiteral("<footer>1 Pier Road<br>Port Town</footer>")));
        QCOMPARE(editor.render_subject(true), QStringLiteral("<b>Big</b> news from Harbor Food Bank"));
    }

    // Typed text keeps its lines and cannot break the markup; typed HTML goes in as written.
    void typed_values_in_the_html_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // In plain text each line break gains a <br>, and the newline itself is kept after it.
        QTest::newRow("lines") << "Line one\nLine two"
                               << "Line one<br>\nLine two";
        // A carriage return and newline count as one break, giving a single <br> and leaving no
        // carriage return behind.
        QTest::newRow("windows lines") << "a\r\nb"
                                       << "a<br>\nb";
        // A "<" followed by a space does not start a tag, so this value counts as plain text and
        // its special characters are escaped.
        QTest::newRow("markup characters") << "x < y & \"z\""
                                           << "x &lt; y &amp; &quot;z&quot;";
        // Tags mark the value as HTML, so no <br> is added between the paragraphs. Adding one
        // would put extra space between blocks that already break.
        QTest::newRow("typed html") << "<p>One</p>\n<p>Two</p>"
                                    << "<p>One</p>\n<p>Two</p>";
    }
    void typed_values_in_the_html() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TokenEditorWidget editor;
        editor.set_template(get_template_by_name(QStringLiteral("Newsletter - Classic")));
        // intro_paragraph has a multi-line field, which the rows with line breaks depend on; a
        // QLineEdit could not hold them as separate lines.
        editor.set_field_text(QStringLiteral("intro_paragraph"), typed);
        QVERIFY2(editor.render_template().contains(stored), qPrintable(editor.render_template()));
    }

    void preview_text_becomes_the_hidden_preheader() {
        TokenEditorWidget editor;
        editor.set_template(get_template_by_name(QStringLiteral("Announcement - Urgent")));
        editor.set_field_text(QStringLiteral("alert_preview"), QStringLiteral("Office closed & moved"));
        const QString stored = editor.render_template();
        const qsizetype body = stored.indexOf(QStringLiteral("<body"));
        const qsizetype preheader = stored.indexOf(QStringLiteral("<div class=\"preheader\""));
        // indexOf() gives -1 for missing text. Requiring body >= 0 and preheader > body therefore
        // proves that both exist and that the preheader lies after the opening body tag.
        QVERIFY(body >= 0 && preheader > body);
        // The typed text follows the template's own wording and runs right up to the closing tag,
        // with its ampersand escaped.
        QVERIFY(stored.contains(QStringLiteral("Immediate action required: Office closed &amp; moved</div>")));
        // The on-screen version must not contain the word anywhere, so the preheader block is
        // dropped before display.
        QVERIFY(!HtmlPreviewBrowser::displayable(stored).contains(QStringLiteral("preheader")));
    }

    void values_round_trip() {
        TokenEditorWidget editor;
        editor.set_template(get_template_by_name(QStringLiteral("Newsletter - Classic")));
        QSignalSpy changed(&editor, &TokenEditorWidget::values_changed);
        // Two of these entries match content fields. The other two must be dropped without
        // disturbing the rest.
        editor.set_values({{QStringLiteral("featured_title"), QStringLiteral("Garden opens")},
                           {QStringLiteral("intro_paragraph"), QStringLiteral("Line one\nLine two")},
                           {QStringLiteral("first_name"), QStringLiteral("ignored: system token")},
                           {QStringLiteral("unknown_token"), QStringLiteral("ignored")}});
        // Filling several fields at once counts as one change, so listeners do not react once per
        // field.
        QCOMPARE(changed.count(), 1);
        const QMap<QString, QString> values = editor.get_values();
        QCOMPARE(values.value(QStringLiteral("featured_title")), QStringLiteral("Garden opens"));
        QCOMPARE(values.value(QStringLiteral("intro_paragraph")), QStringLiteral("Line one\nLine two"));
        // System tokens are reported with their sample values, so the text passed in above does
        // not replace "Jane".
        QCOMPARE(values.value(QStringLiteral("first_name")), QStringLiteral("Jane"));
        QCOMPARE(values.value(QStringLiteral("unsubscribe_links")), TokenSampleValues::unsubscribe_links_sample());
        QVERIFY(!values.contains(QStringLiteral("unknown_token")));
        // 11 content tokens plus 6 system tokens. Fields left empty are still present in the map.
        QCOMPARE(values.size(), 17);
        // A new template starts from clean fields.
        editor.set_template(get_template_by_name(QStringLiteral("Newsletter - Classic")));
        // Setting the very same template again also clears the fields; it is not skipped as
        // unchanged.
        QVERIFY(editor.field_text(QStringLiteral("featured_title")).isEmpty());
    }

    void sample_values() {
        const QMap<QString, QString> samples = TokenSampleValues::all_values();
        // An unknown token yields its own name in brackets, so a gap stays visible in a preview
        // instead of vanishing.
        QCOMPARE(TokenSampleValues::value_for(QStringLiteral("no_such_token"), samples),
                 QStringLiteral("[no_such_token]"));
        QVERIFY(!TokenSampleValues::unsubscribe_links_sample().contains(QLatin1Char('\n')));
        QVERIFY(TokenSampleValues::unsubscribe_links_sample().contains(QStringLiteral("href=\"#unsubscribe\"")));
        QCOMPARE(samples.value(QStringLiteral("year")), QString::number(QDate::currentDate().year()));
        // Plain numbers without padding: the fifth of a month gives "5", not "05".
        QCOMPARE(samples.value(QStringLiteral("day")), QString::number(QDate::currentDate().day()));
        // Every token of every built-in has a real sample.
        for (const QVariantMap& tmpl : BUILTIN_TEMPLATES()) {
            // The tokens are taken from the editor itself, so a built-in template that gains a
            // token without a sample fails here, and the message names that token.
            TokenEditorWidget editor;
            editor.set_template(tmpl);
            for (const QString& token : editor.get_content_tokens() + editor.get_system_tokens())
                QVERIFY2(samples.contains(token), qPrintable(token));
        }
    }
};

// Creates the application object that widgets need and runs the private slots. The .moc include
// below is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTokenEditor)
#include "test_token_editor.moc"
