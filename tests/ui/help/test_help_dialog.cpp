/*
 * Drives the user guide dialog, the What's New dialog and the release notes renderer, partly
 * through a real main window and the shared theme manager. A subclass stands in for the file
 * chooser and the result box, so a PDF export runs without user input and its outcome lands in a
 * list that the tests read. Two helpers turn output back into text: one runs pdftotext on the
 * written file, the other reads the paragraph at the top of a browser. Settings are installed once
 * and cleared before every test, while the temporary folder is shared by the whole run.
 */
#include "../ModalScript.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/campaigns/CampaignEditorDialog.h"
#include "ui/help/HelpDialog.h"
#include "ui/help/HelpDocument.h"
#include "ui/help/ReleaseNotes.h"
#include "ui/help/WhatsNewDialog.h"
#include "ui/theme/ThemeManager.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

using namespace brevlon;

namespace {

// Answers the dialog's file chooser and result box without showing them.
class ScriptedHelpDialog : public HelpDialog {
  public:
    using HelpDialog::HelpDialog;
    // Handed back as the user's choice; an empty string plays the part of a cancelled chooser.
    QString path;
    // Gains one entry for each result box the dialog would have shown, so the size tells how often
    // the user was told something and an empty list means silence.
    QList<std::pair<bool, QString>> results;

  protected:
    QString choose_pdf_path() override { return path; }
    void show_pdf_result(bool success, const QString& text) override { results.append({success, text}); }
};

// Needs the pdftotext tool on the search path. With first_page left at 0 the whole document is
// read and last_page is ignored; pdf_text(path, 1, 1) passes "-f 1 -l 1" and reads the first page
// alone. If the tool cannot start or takes longer than 30 seconds the result is an empty string,
// so the caller's content checks are what fail.
QString pdf_text(const QString& path, int first_page = 0, int last_page = 0) {
    QStringList args;
    if (first_page > 0)
        args << QStringLiteral("-f") << QString::number(first_page) << QStringLiteral("-l")
             << QString::number(last_page);
    // The dash in place of an output file makes pdftotext write to standard output, from which the
    // text is read below.
    args << path << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), args);
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the block under a point halfway across the viewport and 4 pixels below its upper edge. The
// point is in viewport coordinates, so the answer follows the scroll position, and the browser
// must have been laid out before the call.
QString top_line(QTextBrowser* browser) {
    return browser->cursorForPosition(QPoint(browser->viewport()->width() / 2, 4)).block().text();
}

} // namespace

class TestHelpDialog : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    // Qt Test calls this before each test function and each data row, so nothing that one of them
    // stores in the settings is seen by the next.
    void init() { test::TestSettings::clear(); }

    void guide_has_every_section_in_order() {
        const QString body = HelpDocument::body();
        QVERIFY(!body.isEmpty());
        // Starting at -1 lets a heading at offset 0 pass the strict comparison below. A heading
        // that is absent makes indexOf return -1, which is never greater than previous, so one
        // check covers both a missing section and a wrong order.
        qsizetype previous = -1;
        QStringList chapters;
        for (const HelpDocument::Section& section : HelpDocument::sections()) {
            // Rebuilds the exact markup expected in the body: h1 for a chapter, h2 for a section
            // within one. The title is escaped first, so "Import & Export" is looked up as "Import
            // &amp;amp; Export".
            const QString heading = QStringLiteral("<a name=\"%1\"></a><h%2>%3</h%2>")
                                        .arg(section.anchor)
                                        .arg(section.chapter ? 1 : 2)
                                        .arg(QString(section.title).toHtmlEscaped());
            const qsizetype at = body.indexOf(heading);
            QVERIFY2(at > previous, qPrintable(heading));
            previous = at;
            if (section.chapter)
                chapters << section.anchor;
        }
        QCOMPARE(chapters.last(), QStringLiteral("keyboard-shortcuts"));
        // Rules belong between chapters, with none before the first or after the last, so n
        // chapters go with n - 1 of them.
        QCOMPARE(body.count(QStringLiteral("<hr>")), chapters.size() - 1);
        ScriptedHelpDialog dialog;
        QCOMPARE(dialog.contents()->topLevelItemCount(), int(chapters.size()));
        // Indexes count from zero, so this is the second section of the second chapter. The tree
        // takes plain text, which is why the ampersand appears here unescaped.
        QCOMPARE(dialog.contents()->topLevelItem(1)->child(1)->text(0), QStringLiteral("Import & Export"));
        QVERIFY(dialog.contents()->topLevelItem(0)->isExpanded());
    }

    // Builds one map from the menus and one from the guide and demands that they are equal. That
    // catches a shortcut the guide leaves out as well as one it lists although no menu action has
    // it.
    void shortcut_table_matches_the_real_actions() {
        // Declared before the window so that it is destroyed after it.
        test::TestDatabase db;
        MainWindow window;
        QMap<QString, QString> actual;
        // Each menu bar entry must own a menu, since the pointer is used unchecked. Only direct
        // entries are read, not those of submenus. Mnemonic marks and dots are removed to match
        // the printed name: "&Save As..." would become "Save As".
        for (QAction* menu : window.menuBar()->actions())
            for (QAction* action : menu->menu()->actions())
                if (!action->shortcut().isEmpty())
                    actual.insert(action->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")),
                                  action->shortcut().toString(QKeySequence::PortableText));
        const QString body = HelpDocument::body();
        // Cutting from the chapter's anchor to the first closing table tag keeps rows of other
        // tables out of the comparison.
        const QString table = body.mid(body.indexOf(QStringLiteral("name=\"keyboard-shortcuts\"")));
        // Matches only rows of three td cells without inner markup, so a header row made of th
        // cells is passed over.
        static const QRegularExpression row(
            QStringLiteral("<tr><td>([^<]+)</td><td>([^<]+)</td><td>([^<]+)</td></tr>"));
        QMap<QString, QString> documented;
        for (auto it = row.globalMatch(table.left(table.indexOf(QStringLiteral("</table>")))); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            documented.insert(match.captured(1), match.captured(2));
            // A copy is taken because replace changes the string in place. The third column has to
            // follow from the second: "Ctrl+N" must be paired with "Cmd+N", and a key without
            // Ctrl, such as F1, must read the same in both.
            QString mac = match.captured(2);
            QCOMPARE(match.captured(3), mac.replace(QStringLiteral("Ctrl+"), QStringLiteral("Cmd+")));
        }
        QCOMPARE(documented, actual);
    }

    void search_finds_and_reports_misses() {
        ScriptedHelpDialog dialog;
        dialog.show();
        // Setting the text is enough to start the search; no key press or button comes before the
        // checks on the selection.
        dialog.search_box()->setText(QStringLiteral("smtp"));
        // textCursor returns a copy, so this one keeps the first hit's position when the browser's
        // own cursor moves on.
        QTextCursor first = dialog.content_browser()->textCursor();
        QCOMPARE(first.selectedText().toLower(), QStringLiteral("smtp"));
        QVERIFY(dialog.search_status()->text().isEmpty());
        // Return has to step to the next hit. In a dialog it could also press a default button, so
        // the visibility check makes sure that the guide is still open.
        QTest::keyClick(dialog.search_box(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.content_browser()->textCursor().position() > first.position());
        const int second = dialog.content_browser()->textCursor().position();
        // Sent to the dialog and not to the search box, so F3 must work without the box receiving
        // the key.
        QTest::keyClick(&dialog, Qt::Key_F3);
        QVERIFY(dialog.content_browser()->textCursor().position() > second);
        dialog.search_box()->setText(QStringLiteral("qqzzxx"));
        QCOMPARE(dialog.search_status()->text(), QStringLiteral("Not found"));
        QVERIFY(!dialog.find_next());
        // An emptied box is not a miss: the "Not found" text goes away and the guide returns to
        // its top.
        dialog.search_box()->clear();
        QVERIFY(dialog.search_status()->text().isEmpty());
        QCOMPARE(dialog.content_browser()->verticalScrollBar()->value(), 0);
    }

    void contents_and_sections_scroll_the_guide() {
        ScriptedHelpDialog dialog;
        dialog.show();
        // The checks compare what is at the top of the viewport, which means something only after
        // the window has been laid out at its real size.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.show_section(QStringLiteral("faq"));
        QCOMPARE(top_line(dialog.content_browser()), QStringLiteral("FAQ"));
        QTreeWidgetItem* campaigns = dialog.contents()->topLevelItem(2);
        // Emitting the signal directly takes the same route as a click on the entry, without
        // working out mouse coordinates.
        dialog.contents()->itemClicked(campaigns->child(0), 0);
        QCOMPARE(top_line(dialog.content_browser()), QStringLiteral("Creating a Campaign"));
        // An anchor that the guide does not have must leave the reader where they were, so the top
        // line stays that of the previous step.
        dialog.show_section(QStringLiteral("../etc"));
        QCOMPARE(top_line(dialog.content_browser()), QStringLiteral("Creating a Campaign"));
    }

    void font_size_change_rerenders() {
        ScriptedHelpDialog dialog;
        const int before = dialog.content_browser()->font().pointSize();
        // The signal is raised from outside, so the dialog must be connected to it and take the
        // size from its argument. Adding 4 guarantees a value different from the current one.
        emit get_theme_manager().font_size_changed(before + 4);
        QCOMPARE(dialog.font_size(), before + 4);
        QCOMPARE(dialog.content_browser()->font().pointSize(), before + 4);
        // Text from the last chapter shows that the guide is still there after the change of size.
        QVERIFY(dialog.content_browser()->toPlainText().contains(QStringLiteral("Keyboard Shortcuts")));
    }

    void pdf_has_title_page_then_chapters() {
        ScriptedHelpDialog dialog;
        // The chosen name has no suffix on purpose: "guide" must be written as "guide.pdf", and
        // the checks below also make sure that no file is left under the bare name.
        dialog.path = dir_.filePath(QStringLiteral("guide"));
        dialog.download_pdf();
        const QString written = dir_.filePath(QStringLiteral("guide.pdf"));
        QCOMPARE(dialog.results.size(), 1);
        QVERIFY2(dialog.results[0].first, qPrintable(dialog.results[0].second));
        QVERIFY(dialog.results[0].second.endsWith(written));
        QVERIFY(!QFile::exists(dialog.path));

        const QString title_page = pdf_text(written, 1, 1);
        QVERIFY2(title_page.contains(QStringLiteral("Velmora Brevlon")), qPrintable(title_page));
        // The positions prove the order on the page, with the product name ahead of the subtitle.
        QVERIFY2(title_page.indexOf(QStringLiteral("User Guide")) > title_page.indexOf(QStringLiteral("Velmora")),
                 qPrintable(title_page));
        QVERIFY(title_page.contains(QStringLiteral("Version 1.0")));
        // Finding this word here would mean that the guide's text begins on the title page instead
        // of after it.
        QVERIFY(!title_page.contains(QStringLiteral("Overview")));
        // Ligatures come out as single characters ("ﬁ" in "Configuration").
        const QString text =
            pdf_text(written).replace(QChar(0xFB01), QStringLiteral("fi")).replace(QChar(0xFB02), QStringLiteral("fl"));
        // The search for chapters starts behind the version line.
        qsizetype at = text.indexOf(QStringLiteral("Version 1.0"));
        for (const HelpDocument::Section& section : HelpDocument::sections()) {
            if (!section.chapter)
                continue;
            // Looking from one character past the previous hit forces the chapters to appear in
            // order. A title that is not found gives -1 and fails the comparison.
            const qsizetype next = text.indexOf(section.title, at + 1);
            QVERIFY2(next > at, qPrintable(section.title));
            at = next;
        }
        QVERIFY(text.contains(QStringLiteral("Velmora Brevlon - User Guide")));
    }

    void pdf_failure_is_reported_and_cancel_does_nothing() {
        ScriptedHelpDialog dialog;
        // A cancelled chooser must end the export quietly, with neither a success nor a failure
        // reported.
        dialog.path = QString();
        dialog.download_pdf();
        QVERIFY(dialog.results.isEmpty());
        // The parent folder does not exist, so the file cannot be created. Exactly one failure
        // must be reported, with the reason on the line after the fixed prefix.
        dialog.path = dir_.filePath(QStringLiteral("missing-folder/guide.pdf"));
        dialog.download_pdf();
        QCOMPARE(dialog.results.size(), 1);
        QVERIFY(!dialog.results[0].first);
        QVERIFY(dialog.results[0].second.startsWith(QStringLiteral("Failed to export PDF:\n")));
        QVERIFY(!QFile::exists(dialog.path));
    }

    void readable_in_the_dark_theme() {
        get_theme_manager().apply_theme(ThemeMode::DARK);
        ScriptedHelpDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = dialog.content_browser()->viewport()->grab().toImage();
        // Samples a point 5 pixels in from the lower right corner to get the background and not
        // the text. Lightness runs from 0 to 255, so a value above 200 means that the page stays
        // light although the application theme is dark.
        const QColor paper = image.pixelColor(image.width() - 5, image.height() - 5);
        QVERIFY2(paper.lightness() > 200, qPrintable(paper.name()));
        WhatsNewDialog notes;
        notes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notes));
        const QImage notes_image = notes.browser()->viewport()->grab().toImage();
        QVERIFY(notes_image.pixelColor(notes_image.width() - 5, notes_image.height() - 5).lightness() > 200);
        // The theme belongs to the shared manager and outlives this test, so it is put back for
        // those that follow.
        get_theme_manager().apply_theme(ThemeMode::LIGHT);
    }

    void f1_in_a_modal_dialog_opens_its_section() {
        test::TestDatabase db;
        auto window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // A failed check inside a step returns from that lambda only. This flag is set at the end
        // of the second step and so proves that all its checks were reached.
        bool checked = false;
        // Filled by the first step and used by the second to close the editor. Being a QPointer,
        // it turns null if the dialog is destroyed.
        QPointer<QWidget> editor;
        test::ModalScript script;
        // The steps are set up before the call that opens the editor, because that call does not
        // return while the editor is open. The first step receives the editor, the second the
        // guide that F1 opens over it.
        script
            .then([&](QWidget* w) {
                QVERIFY(qobject_cast<CampaignEditorDialog*>(w));
                editor = w;
                // The key goes to the focused widget, as a real key press would, and to the dialog
                // itself if nothing has the focus.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_F1);
            })
            .then([&](QWidget* w) {
                // The guide is modal over the editor, so it can be read and scrolled.
                HelpDialog* help = window->help_dialog();
                // Whatever is found, both windows close so the test cannot hang.
                const auto close_both = qScopeGuard([&] {
                    w->close();
                    // The guide closes at once, the editor 50 ms later from the event loop, after
                    // this step has returned. With the editor as context object, the timer does
                    // nothing if the editor is already gone.
                    QTimer::singleShot(50, editor, [editor] { qobject_cast<QDialog*>(editor.data())->reject(); });
                });
                QCOMPARE(w, static_cast<QWidget*>(help));
                QCOMPARE(help->windowModality(), Qt::ApplicationModal);
                // Retries while events are processed, since the guide may reach its section only
                // after it has been shown.
                QTRY_COMPARE(top_line(help->content_browser()), QStringLiteral("Creating a Campaign"));
                checked = true;
            });
        // Returns once the steps have closed both windows, so the checks below see the state after
        // them.
        window->new_campaign();
        QVERIFY(checked);
        QVERIFY(!window->help_dialog()->isVisible());
        QVERIFY(script.unexpected.isEmpty());

        // Without a modal dialog the guide is modeless and opens at the page shown.
        window->_switch_view(MainWindow::VIEW_SEGMENTS);
        // The section comes from the view selected just before, so the segments view must lead to
        // "Creating Segments".
        window->show_user_guide(MainWindow::help_section_for(window.get()));
        QCOMPARE(window->help_dialog()->windowModality(), Qt::NonModal);
        QCOMPARE(top_line(window->help_dialog()->content_browser()), QStringLiteral("Creating Segments"));

        // A detached guide closes with the main window.
        window->help_dialog()->detach_button()->click();
        // The pointer becomes null when the dialog is destroyed, which tells destruction apart
        // from mere hiding.
        QPointer<HelpDialog> detached = window->help_dialog();
        // Without a parent, Qt's ownership tree no longer deletes the guide, so closing the main
        // window has to do it. The last check runs right after close, with no return to the event
        // loop in between.
        QVERIFY(!detached->parent());
        QCOMPARE(detached->detach_button()->text(), QStringLiteral("Window Detached"));
        QVERIFY(detached->isVisible());
        window->close();
        QVERIFY(!detached);
    }

    void release_notes_render_as_written_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        QTest::newRow("headings") << "# Title\n## Part"
                                  << "<h1>Title</h1><h2>Part</h2>";
        // In a list item only the first pair of double asterisks turns bold and later pairs stay
        // as typed. The next row shows that a paragraph converts every pair.
        QTest::newRow("list bold first pair only") << "- **New** and **more**\n- plain"
                                                   << "<ul><li><b>New</b> and **more**</li><li>plain</li></ul>";
        QTest::newRow("paragraph bold every pair") << "**a** b **c**"
                                                   << "<p><b>a</b> b <b>c</b></p>";
        QTest::newRow("address escaped") << "Ann <ann@example.org>"
                                         << "<p>Ann &lt;ann@example.org&gt;</p>";
        QTest::newRow("comparison escaped") << "x < y & z"
                                            << "<p>x &lt; y &amp; z</p>";
        // Escaping must reach the text between the asterisks but not the b tags made from them.
        QTest::newRow("tag in bold stays text") << "**<b>x</b>**"
                                                << "<p><b>&lt;b&gt;x&lt;/b&gt;</b></p>";
        // The blank line ends the list and also leaves a line break of its own ahead of the
        // paragraph.
        QTest::newRow("blank line closes list") << "- a\n\ntext"
                                                << "<ul><li>a</li></ul><br><p>text</p>";
    }
    void release_notes_render_as_written() {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        QCOMPARE(ReleaseNotes::to_html(markdown), html);
    }

    void whats_new_notes_fallback_and_seen_version() {
        QVERIFY(!ReleaseNotes::read().isEmpty());
        WhatsNewDialog shipped;
        QCOMPARE(shipped.windowTitle(), QStringLiteral("What's New in Velmora Brevlon 1.0.0"));
        QVERIFY(shipped.browser()->toPlainText().contains(QStringLiteral("Velmora Brevlon 1.0.0")));

        // A notes file that does not exist must still give a usable dialog, with a fallback
        // sentence as its text.
        WhatsNewDialog missing(nullptr, dir_.filePath(QStringLiteral("none.md")));
        QVERIFY(
            missing.browser()->toPlainText().contains(QStringLiteral("No release notes available for this version.")));
        // Fixes the starting state. Without this check, the last one would also pass if the notes
        // were never due.
        QVERIFY(WhatsNewDialog::should_show());
        missing.dont_show_box()->setChecked(true);
        missing.accept();
        QVERIFY(!WhatsNewDialog::should_show());
    }
};

// Supplies main with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestHelpDialog)
#include "test_help_dialog.moc"
