/*
 * Exercises the template gallery, its cards, the preview dialog and the HTML preview browser by
 * driving real widgets and reading back their texts, signals and state. Each test builds its own
 * widgets on the stack, either from the built-in templates or from small maps made by a helper.
 * Settings are the state that can carry over between tests, so they are cleared before each one.
 * Filters and edits are mostly checked straight after the call, while typing in the search field
 * and window layout need the event loop to run first.
 */
#include "services/SettingsManager.h"
#include "support/TestSettings.h"
#include "templates/BuiltinTemplates.h"
#include "ui/ModalAnswers.h"
#include "ui/campaigns/PersonalizationPanel.h"
#include "ui/campaigns/TemplateCard.h"
#include "ui/campaigns/TemplateGalleryWidget.h"
#include "ui/campaigns/TemplatePreviewDialog.h"
#include "ui/common/HtmlPreviewBrowser.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace brevlon;

namespace {

// Subject and body have defaults so a test spells out only the values it checks. The gallery
// search also reads the subject, so a default containing a searched word would change the search
// results.
QVariantMap make(const QString& name, const QString& category, const QString& description,
                 const QString& subject = QStringLiteral("Subject"), const QString& html = QStringLiteral("<p>x</p>")) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("category"), category},
            {QStringLiteral("description"), description},
            {QStringLiteral("subject_template"), subject},
            {QStringLiteral("html_body"), html}};
}

// Keeps the gallery's order, so a single comparison checks both which cards are shown and how they
// are sorted.
QStringList card_names(const TemplateGalleryWidget& gallery) {
    QStringList names;
    for (const TemplateCard* card : gallery.cards())
        names << card->name();
    return names;
}

// findChildren searches recursively, so labels nested in inner layouts or pages are included
// whether or not they are currently visible.
QStringList label_texts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in order of declaration. A
// slot ending in _data supplies rows to the test of the same name, which then runs once per row.
class TestTemplateGallery : public QObject {
    Q_OBJECT

  private slots:
    // Runs once, before any test, so no widget reads settings before the test store is in place.
    void initTestCase() { test::TestSettings::install(); }
    // Qt Test calls this before each test and each data row, so the organisation name set in one
    // test does not reach the next.
    void init() { test::TestSettings::clear(); }

    void shows_the_builtins_in_gallery_order() {
        TemplateGalleryWidget gallery;
        QCOMPARE(gallery.cards().size(), BUILTIN_TEMPLATES().size());
        QCOMPARE(gallery.cards().first()->name(), BUILTIN_TEMPLATES().first().value("name").toString());
        QCOMPARE(gallery.count_label()->text(), QStringLiteral("%1 templates").arg(BUILTIN_TEMPLATES().size()));
        QCOMPARE(gallery.category_box()->count(), 9);
        QCOMPARE(gallery.category_box()->itemText(5), QStringLiteral("Thank You"));
        QCOMPARE(gallery.selection_label()->text(), QStringLiteral("No template selected"));
        QVERIFY(!gallery.use_button()->isEnabled());
    }

    void search_waits_for_a_pause_in_typing() {
        // Each of the first three templates matches "gala" in a different place: the name, the
        // description (in capitals) and the subject. The fourth has it nowhere, so the search must
        // ignore case and cover all three texts.
        TemplateGalleryWidget gallery(
            {{make("Spring Gala", "event", "An evening out"), make("Harvest", "newsletter", "Autumn GALA recap"),
              make("Plain", "update", "Nothing", "Gala subject line"), make("Other", "update", "Nothing")}});
        QTest::keyClicks(gallery.search_field(), QStringLiteral("gala"));
        QCOMPARE(gallery.cards().size(), 4); // not yet
        // The filter runs only after a delay, so this comparison keeps processing events until the
        // count drops from 4 to 3 or the timeout expires.
        QTRY_COMPARE(gallery.cards().size(), 3);
        QCOMPARE(card_names(gallery), (QStringList{"Spring Gala", "Harvest", "Plain"}));
        QCOMPARE(gallery.count_label()->text(), QStringLiteral("3 templates"));

        // The entry is found by its category key, not its display text. The typed "gala" still
        // applies, so the two filters combine and leave only Harvest.
        gallery.category_box()->setCurrentIndex(gallery.category_box()->findData(QStringLiteral("newsletter")));
        QCOMPARE(card_names(gallery), QStringList{"Harvest"}); // at once
        QCOMPARE(gallery.count_label()->text(), QStringLiteral("1 template"));
        // Without a category, only the search text filters. Setting it from code takes effect
        // without the typing delay, and the surrounding spaces are ignored: "  other " finds
        // "Other".
        gallery.set_category_filter(std::nullopt);
        gallery.set_search_text(QStringLiteral("  other "));
        QCOMPARE(card_names(gallery), QStringList{"Other"});
    }

    void columns_follow_the_width_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("400") << 400 << 1;
        QTest::newRow("500") << 500 << 2;
        QTest::newRow("960") << 960 << 4;
        // Even a width too small for a card gives one column, never zero.
        QTest::newRow("tiny") << 50 << 1;
    }
    void columns_follow_the_width() {
        QFETCH(int, width);
        QFETCH(int, columns);
        // The calculation is checked by itself first, then a shown gallery must arrive at the same
        // number. The second check has to wait, because the layout follows the resize through
        // events.
        QCOMPARE(TemplateGalleryWidget::columns_for_width(width), columns);
        TemplateGalleryWidget gallery;
        gallery.resize(width, 600);
        gallery.show();
        QTRY_COMPARE(gallery.column_count(), columns);
    }

    void cards_shorten_long_texts_data() {
        QTest::addColumn<int>("description_length");
        QTest::addColumn<int>("shown");
        // The limit is 100 characters including the dots: 100 stay whole, while 101 become 97 plus
        // "...", which is again 100.
        QTest::newRow("100 whole") << 100 << 100;
        QTest::newRow("101 cut") << 101 << 100;
    }
    void cards_shorten_long_texts() {
        QFETCH(int, description_length);
        QFETCH(int, shown);
        const QString description(description_length, QLatin1Char('d'));
        TemplateGalleryWidget gallery(
            {{make("Long", "thank_you", description, QString(41, QLatin1Char('s'))), make("Custom", "misc", "x")}});
        const QStringList texts = label_texts(*gallery.cards().first());
        const QString expected = description_length > 100 ? description.left(97) + QStringLiteral("...") : description;
        QCOMPARE(expected.size(), shown);
        QVERIFY(texts.contains(expected));
        // The subject line ends in "…" where the card ends; its tooltip has it in full.
        QStringList tooltips;
        for (const QLabel* label : gallery.cards().first()->findChildren<QLabel*>())
            tooltips << label->toolTip();
        // The subject is counted differently from the description: its dots come on top of the
        // limit, so 41 characters become 40 plus "...".
        QVERIFY(tooltips.contains(QStringLiteral("Subject: ") + QString(40, QLatin1Char('s')) + QStringLiteral("...")));
        QVERIFY(texts.contains(QStringLiteral("Thank You")));
        QCOMPARE(TemplateCard::category_color(QStringLiteral("thank_you")), QStringLiteral("#e91e63"));
        QCOMPARE(TemplateCard::category_color(QStringLiteral("misc")), QStringLiteral("#95a5a6"));
    }

    void selecting_and_confirming() {
        TemplateGalleryWidget gallery({{make("A", "update", "a"), make("B", "event", "b")}});
        gallery.show();
        QSignalSpy selected(&gallery, &TemplateGalleryWidget::template_selected);
        QSignalSpy confirmed(&gallery, &TemplateGalleryWidget::template_confirmed);
        QSignalSpy previews(&gallery, &TemplateGalleryWidget::preview_requested);

        // Cards are fetched from the gallery again for each step rather than kept in a variable,
        // since filtering rebuilds them.
        QTest::mouseClick(gallery.cards()[1], Qt::LeftButton);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(gallery.get_selected_template()->value("name").toString(), QStringLiteral("B"));
        QVERIFY(gallery.cards()[1]->is_selected() && !gallery.cards()[0]->is_selected());
        QCOMPARE(gallery.selection_label()->text(), QStringLiteral("Selected: B"));
        gallery.use_button()->click();
        QCOMPARE(confirmed.count(), 1);

        // A double click both selects and confirms. The selection moves from B to A, and the
        // confirm count rises by one without the use button.
        QTest::mouseDClick(gallery.cards()[0], Qt::LeftButton);
        QCOMPARE(confirmed.count(), 2);
        QCOMPARE(confirmed.last().first().toMap().value("name").toString(), QStringLiteral("A"));
        QVERIFY(gallery.cards()[0]->is_selected() && !gallery.cards()[1]->is_selected());

        // The preview request carries the template of the card whose button was pressed, here B,
        // although A is the selected one.
        gallery.cards()[1]->preview_button()->click();
        QCOMPARE(previews.count(), 1);
        QCOMPARE(previews.first().first().toMap().value("name").toString(), QStringLiteral("B"));

        // A rebuild keeps the selected card marked.
        gallery.set_search_text(QStringLiteral("a"));
        // Clearing the search brings B back, so index 0 is A in the full list again.
        gallery.set_search_text(QString());
        QVERIFY(gallery.cards()[0]->is_selected());

        // The count so far includes the earlier mouse clicks, so only the increase is checked.
        const int before = selected.count();
        QVERIFY(gallery.select_template_by_name(QStringLiteral("B")));
        QCOMPARE(selected.count(), before + 1);
        // Selecting by name is case-sensitive, unlike the search.
        QVERIFY(!gallery.select_template_by_name(QStringLiteral("b")));
        gallery.set_category_filter(QStringLiteral("update"));
        QVERIFY(!gallery.select_template_by_name(QStringLiteral("B"))); // filtered out

        // B was still selected although filtered out; replacing the templates drops that selection
        // and disables the use button. C is an "alert", so the "update" filter hides it.
        gallery.set_templates({make("C", "alert", "c")});
        QVERIFY(!gallery.get_selected_template());
        QVERIFY(!gallery.use_button()->isEnabled());
        QCOMPARE(gallery.cards().size(), 0); // the category filter still applies
        // Clearing with nothing selected and no cards shown must also work; the test only needs
        // the call to return.
        gallery.clear_selection();
    }

    void preview_fills_sample_values() {
        // The lookup result is dereferenced directly, so this test depends on a built-in with
        // exactly this name.
        TemplatePreviewDialog dialog(*get_template_by_name(QStringLiteral("Blank - Minimal")));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Template Preview: Blank - Minimal"));
        QVERIFY(dialog.panel());
        for (const QString& token : dialog.tokens())
            QVERIFY2(dialog.panel()->field(token), qPrintable(token));
        // The same sample value is followed through three places: the field holds the markup as
        // typed, the rendered HTML contains it unescaped, and the browser shows its text without
        // tags.
        QCOMPARE(dialog.panel()->field(QStringLiteral("custom_content"))->text(),
                 QStringLiteral("<p>Your content goes here.</p>"));
        QVERIFY(dialog.rendered_html().contains(QStringLiteral("<p>Your content goes here.</p>")));
        QVERIFY(dialog.preview()->toPlainText().contains(QStringLiteral("Your content goes here.")));
        QVERIFY(!dialog.preview()->toPlainText().contains(QStringLiteral("<p>")));
        QCOMPARE(dialog.subject_label()->text(), QStringLiteral("Your Email Subject"));
        // The source view shows the stored body with its tokens unreplaced, not the rendered
        // result.
        QCOMPARE(dialog.source_view()->toPlainText(),
                 get_template_by_name(QStringLiteral("Blank - Minimal"))->value("html_body").toString());
        // The English locale fixes the digit grouping, such as "1,234", whatever the machine's own
        // locale is.
        QCOMPARE(dialog.footer_label()->text(),
                 QStringLiteral("HTML Size: %1 bytes | Tokens: %2")
                     .arg(QLocale(QLocale::English).toString(dialog.source_view()->toPlainText().size()))
                     .arg(dialog.tokens().size()));
    }

    void preview_edits_and_resets() {
        // Must be set before the dialog is built, because the panel fills its fields at that
        // point.
        get_settings_manager().set_organization_name(QStringLiteral("First Name Org"));
        TemplatePreviewDialog dialog(*get_template_by_name(QStringLiteral("Appeal - Donation Request")));
        PersonalizationPanel* panel = dialog.panel();
        QCOMPARE(panel->field(QStringLiteral("organization_name"))->text(), QStringLiteral("First Name Org"));
        QVERIFY(dialog.rendered_html().contains(QStringLiteral("Dear Jane,")));
        QCOMPARE(dialog.subject_label()->text(), QStringLiteral("Jane, Your Support Can Make a Difference"));

        // An emptied field is used as an empty text and does not fall back to the sample, hence
        // "Dear ,". Body and subject both update at once, with no wait.
        panel->field(QStringLiteral("first_name"))->clear();
        QVERIFY(dialog.rendered_html().contains(QStringLiteral("Dear ,")));
        QCOMPARE(dialog.subject_label()->text(), QStringLiteral(", Your Support Can Make a Difference"));
        // Field values go into the body as HTML, so the tags must come through unescaped.
        panel->field(QStringLiteral("stat1_number"))->setText(QStringLiteral("<b>9</b>"));
        QVERIFY(dialog.rendered_html().contains(QStringLiteral("<b>9</b>")));

        // The organisation's address sample keeps its line break: no "<br>" in the preview.
        QVERIFY(dialog.rendered_html().contains(QStringLiteral("123 Main Street\nAnytown, CA 90210")));
        QVERIFY(!dialog.rendered_html().contains(QStringLiteral("123 Main Street<br>")));

        // Changed while the dialog is open to show that a reset reads the settings again: the
        // field must become "Second Org", not the name it started with.
        get_settings_manager().set_organization_name(QStringLiteral("Second Org"));
        panel->reset_button()->click();
        QCOMPARE(panel->field(QStringLiteral("first_name"))->text(), QStringLiteral("Jane"));
        QCOMPARE(panel->field(QStringLiteral("stat1_number"))->text(), QStringLiteral("500+"));
        QCOMPARE(panel->field(QStringLiteral("organization_name"))->text(), QStringLiteral("Second Org"));
        QVERIFY(dialog.rendered_html().contains(QStringLiteral("Dear Jane,")));
    }

    // The data fields are usable: each as wide as the panel, with no sideways scrolling.
    void preview_data_fields_use_the_panel_width() {
        TemplatePreviewDialog dialog(*get_template_by_name(QStringLiteral("Event - Invitation")));
        dialog.show();
        // Widths mean nothing until the window has been laid out, so the test waits for it to
        // appear.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        PersonalizationPanel* panel = dialog.panel();
        for (const QString& token : {QStringLiteral("rsvp_accept_url"), QStringLiteral("first_name")}) {
            QLineEdit* field = panel->field(token);
            QVERIFY2(field, qPrintable(token));
            // Half the panel's width is the least accepted, which leaves room for margins or a
            // label.
            QVERIFY2(field->width() >= panel->width() / 2, qPrintable(QString::number(field->width())));
        }
        for (const QScrollArea* scroll : panel->findChildren<QScrollArea*>())
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }

    void preview_header_info_and_choice() {
        // 81 characters, one over the header's limit: the header shows 77 plus "...", while the
        // details tab keeps the whole text.
        const QString description = QString(80, QLatin1Char('d')) + QLatin1Char('e');
        const QVariantMap tmpl = make("Custom", "thank_you", description, QString(), QStringLiteral("<p>static</p>"));
        TemplatePreviewDialog dialog(tmpl);
        QCOMPARE(dialog.description_label()->text(), description.left(77) + QStringLiteral("..."));
        // Neither subject nor body contains a token, so the dialog creates no panel and panel()
        // returns null. The hint about replaced tokens must be absent for the same reason.
        QVERIFY(!dialog.panel());
        QCOMPARE(dialog.subject_label()->text(), QStringLiteral("(No subject)"));
        const QStringList texts = label_texts(*dialog.tabs()->widget(2));
        QVERIFY(texts.contains(description));
        QVERIFY(texts.contains(QStringLiteral("Thank You")));
        QVERIFY(texts.contains(QStringLiteral("N/A")));
        QVERIFY(!texts.contains(QStringLiteral("These tokens will be replaced with subscriber data when the email "
                                               "is sent.")));
        QCOMPARE(dialog.tabs()->tabText(1), QStringLiteral("HTML Source"));

        QSignalSpy chosen(&dialog, &TemplatePreviewDialog::template_selected);
        dialog.show();
        dialog.use_button()->click();
        QCOMPARE(chosen.count(), 1);
        // The signal hands back the template exactly as given, without sample values filled in.
        QCOMPARE(chosen.first().first().toMap(), tmpl);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.get_template(), tmpl);

        // An empty map is accepted; title and description fall back to placeholder texts.
        TemplatePreviewDialog untitled(QVariantMap{});
        QCOMPARE(untitled.windowTitle(), QStringLiteral("Template Preview: Untitled"));
        QVERIFY(label_texts(*untitled.tabs()->widget(2)).contains(QStringLiteral("No description")));
    }

    // Gradient bands preview in their fallback colour instead of white.
    void preview_browser_drops_gradients_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        // The whole declaration goes, including its semicolon, but the spaces on both sides stay,
        // which is why the expected text has two before "padding".
        QTest::newRow("fallback kept") << "<td style=\"background-color: #336699; background: linear-gradient(135deg, "
                                          "#336699 0%, #112233 100%); padding: 4px;\">"
                                       << "<td style=\"background-color: #336699;  padding: 4px;\">";
        // Stopping at the first closing parenthesis would end inside rgba(...) and leave ", #fff)"
        // behind. The declaration also ends without a semicolon.
        QTest::newRow("nested parentheses") << "<div style=\"background-image: radial-gradient(rgba(0,0,0,0.5), "
                                               "#fff)\">"
                                            << "<div style=\"\">";
        QTest::newRow("no gradient") << "<p style=\"background: #fff\">x</p>"
                                     << "<p style=\"background: #fff\">x</p>";
    }
    void preview_browser_drops_gradients() {
        QFETCH(QString, html);
        QFETCH(QString, shown);
        QCOMPARE(HtmlPreviewBrowser::displayable(html), shown);
        // Every built-in with a gradient band keeps a colour behind its white headline.
        for (const QVariantMap& tmpl : BUILTIN_TEMPLATES())
            QVERIFY(!HtmlPreviewBrowser::displayable(tmpl.value("html_body").toString()).contains("gradient("));
    }

    void preview_browser_loads_no_outside_resources() {
        HtmlPreviewBrowser browser;
        // An invalid result means the browser supplied nothing for the address; web and local file
        // addresses are treated alike.
        QVERIFY(!browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://127.0.0.1:9/x.png")))
                     .isValid());
        QVERIFY(!browser.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname")))
                     .isValid());
        // A real PNG is encoded in memory, so the data address can be decoded and its 2 by 2 size
        // checked without a file on disk.
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QUrl data(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
        QCOMPARE(browser.loadResource(QTextDocument::ImageResource, data).value<QImage>().size(), QSize(2, 2));

        // A link inside the mail never replaces the mail being previewed.
        browser.setHtml(QStringLiteral("<p>Mail text</p><a href=\"other.html\">x</a><a name=\"end\"></a>"));
        // The signal is emitted directly, which reaches the connected handlers without having to
        // find and click the link on screen. One target is another page, the other an anchor
        // inside the mail.
        emit browser.anchorClicked(QUrl(QStringLiteral("other.html")));
        emit browser.anchorClicked(QUrl(QStringLiteral("#end")));
        QVERIFY(browser.toPlainText().startsWith(QStringLiteral("Mail text")));
    }
};

// Generates main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TestTemplateGallery)
#include "test_template_gallery.moc"
