/*
 * Exercises the topic-based help: finding the context of a widget, searching Markdown topics,
 * moving through the history, showing topics in a browser widget and converting Markdown to HTML.
 * Before the tests, three small topics are written into a guide folder and one more file beside
 * it, which must stay out of reach. HelpSystem is the hub for navigation: tests call it and then
 * look at its history, its signals and the browser built on it. The wording of the topic files
 * matters, because results, snippets and titles are compared with it.
 */
#include "support/LogCapture.h"
#include "ui/help/ContextMapper.h"
#include "ui/help/HelpBrowser.h"
#include "ui/help/HelpMarkdown.h"
#include "ui/help/HelpSearchEngine.h"
#include "ui/help/HelpSystem.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>
#include <QtTest>

using namespace brevlon;

namespace fake {

// Stand-ins named like the mapped dialogs, in a namespace of their own.
class AddSubscriberDialog : public QWidget {
    Q_OBJECT
};
// Has no mapping of its own and must be recognised through its base class. Qt's meta object
// reports the names with their namespace, as in "fake::AddSubscriberDialog", so the lookup has to
// cope with that prefix too.
class CustomAddDialog : public AddSubscriberDialog {
    Q_OBJECT
};

} // namespace fake

namespace {

// Creates missing parent folders first. A failed QVERIFY leaves only this helper, but still marks
// the running test as failed. The file is flushed and closed when the local QFile goes out of
// scope.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestHelpSystem : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The guide sits one level below the temporary folder, so that "../secret" points at a file
    // that really exists.
    QString content() const { return dir_.filePath(QStringLiteral("guide")); }

  private slots:
    void initTestCase() {
        write(content() + "/quick-start.md", "# Quick Start\n\nYou can import a CSV file here.\nCSV works too.\n");
        write(content() + "/features/import-export.md",
              "# Import and Export\n\n## Import CSV files\n\nTo import csv data, open the wizard.\n");
        write(content() + "/features/scheduling.md", "# Scheduling\n\nPlan a *later* send.\n");
        write(dir_.filePath(QStringLiteral("secret.md")), "outside the folder");
    }

    void contexts_by_class_name_and_keyword() {
        ContextMapper mapper;
        // Only the base class is mapped, so a hit here proves that the lookup climbs the
        // inheritance chain.
        fake::CustomAddDialog derived;
        QCOMPARE(mapper.get_context_for_widget(&derived)->context_id, QStringLiteral("add_subscriber"));
        QWidget named;
        // A plain QWidget has no class mapping, so the context has to come from the object name.
        // The unnamed widget below has neither and yields no context.
        named.setObjectName(QStringLiteral("faq"));
        QCOMPARE(mapper.get_context_for_widget(&named)->topic_id, QStringLiteral("faq"));
        QWidget plain;
        QVERIFY(!mapper.get_context_for_widget(&plain));
        QStringList ids;
        for (const HelpContext& context : mapper.get_context_by_keyword(QStringLiteral("CSV")))
            ids << context.context_id;
        // Lists compare element by element, so the order of the contexts counts as well.
        QCOMPARE(ids, QStringList({"import_dialog", "export_dialog", "column_mapping"}));
        // Registering an id that is already present replaces its entry. The new topic is returned
        // and the total checked below does not grow.
        mapper.register_context({QStringLiteral("faq"), QStringLiteral("questions"), QStringLiteral("Q"), {}, {}, {}});
        QCOMPARE(mapper.get_context(QStringLiteral("faq"))->topic_id, QStringLiteral("questions"));
        QCOMPARE(mapper.contexts().size(), 24);
    }

    void search_ranks_and_names_topics() {
        HelpSearchEngine engine(content());
        // The word "a" does occur in the topics, so an empty result shows that a single character
        // is refused as a query, not that it had no hits.
        QVERIFY(engine.search(QStringLiteral("a")).isEmpty());
        const QList<SearchResult> results = engine.search(QStringLiteral("import csv"));
        // Nothing here asks for an index, so the search itself must have built it.
        QVERIFY(engine.is_indexed());
        // The scheduling topic contains neither word and is left out.
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[0].topic_id, QStringLiteral("import-export"));
        QCOMPARE(results[0].score, 1.0);
        // The snippet is the body sentence, although the heading "Import CSV files" holds both
        // words too.
        QCOMPARE(results[0].snippet, QStringLiteral("To import csv data, open the wizard."));
        QCOMPARE(results[1].snippet, QStringLiteral("You can import a CSV file here."));
        // An id is the file name without folder and suffix: features/import-export.md is known as
        // "import-export".
        QCOMPARE(results[1].topic_id, QStringLiteral("quick-start"));
        QCOMPARE(engine.search(QStringLiteral("plan"))[0].topic_id, QStringLiteral("scheduling"));
        // Completion ignores case, so "IM" leads to the indexed word "import".
        QCOMPARE(engine.get_suggestions(QStringLiteral("IM")), QStringList({"import"}));

        // Must exist before the engine is used, to catch the message. A folder that is not there
        // gives no results and a log entry, and the engine does not count as indexed.
        test::LogCapture log;
        HelpSearchEngine missing(dir_.filePath(QStringLiteral("none")));
        QVERIFY(missing.search(QStringLiteral("import")).isEmpty());
        QVERIFY(!missing.is_indexed());
        QVERIFY(log.contains(QStringLiteral("Help content path does not exist: ")));
    }

    void history_and_topic_ids() {
        HelpSystem help(content());
        QSignalSpy requested(&help, &HelpSystem::help_requested);
        help.show_topic(QStringLiteral("faq"));
        // Showing the current topic again adds no second entry.
        help.show_topic(QStringLiteral("faq"));
        QCOMPARE(help.history(), QStringList({"faq"}));
        help.show_topic(QStringLiteral("scheduling"));
        help.show_topic(QStringLiteral("analytics"));
        // The history is faq, scheduling, analytics at this point. Two steps back lead to faq, and
        // showing index from there drops the two entries ahead, which leaves faq, index.
        help.go_back();
        help.go_back();
        QVERIFY(help.can_go_forward());
        help.show_topic(QStringLiteral("index"));
        QVERIFY(!help.can_go_forward());
        QCOMPARE(help.history(), QStringList({"faq", "index"}));
        QCOMPARE(requested.last()[0].toString(), QStringLiteral("index"));
        help.clear_history();
        // Opens t0 to t50, one more than the limit of 50, so the oldest entry t0 is dropped and t1
        // becomes the first.
        for (int i = 0; i < 51; ++i)
            help.show_topic(QStringLiteral("t%1").arg(i));
        QCOMPARE(help.history().size(), 50);
        QCOMPARE(help.history().first(), QStringLiteral("t1"));

        QVERIFY(help.get_topic_content(QStringLiteral("scheduling"))->contains("Plan"));
        // No index.md was written, so this id has to be served from quick-start.md.
        QVERIFY(help.get_topic_content(QStringLiteral("index"))->startsWith("# Quick Start"));
        // The first two ids both lead to the file beside the guide folder, so their empty result
        // proves a refusal and not just a file that was not found. The others cover an absolute
        // path and a space.
        for (const QString& id : {QStringLiteral("../secret"), QStringLiteral("features/../../secret"),
                                  QStringLiteral("/etc/passwd"), QStringLiteral("a b")}) {
            QVERIFY2(!HelpSystem::is_valid_topic_id(id), qPrintable(id));
            QVERIFY(!help.get_topic_content(id));
        }
        // The context is translated to its topic id, and that id is what enters the history.
        help.show_context_help(QStringLiteral("campaign_editor"));
        QCOMPARE(help.history().last(), QStringLiteral("campaign-creation"));
    }

    void browser_shows_topics_history_and_results() {
        HelpSystem help(content());
        HelpBrowser browser(help);
        QSignalSpy selected(&browser, &HelpBrowser::topic_selected);
        QVERIFY(!browser.back_button()->isEnabled());
        help.show_topic(QStringLiteral("scheduling"));
        QCOMPARE(browser.title_label()->text(), QStringLiteral("Scheduling"));
        // The source has asterisks around "later"; their absence shows that the Markdown was
        // converted.
        QVERIFY(browser.content()->toPlainText().contains(QStringLiteral("Plan a later send.")));
        QCOMPARE(selected.size(), 1);
        // An id that cannot be shown still becomes a history entry. That is why Back is enabled
        // afterwards and returns to Scheduling.
        help.show_topic(QStringLiteral("../secret"));
        QCOMPARE(browser.title_label()->text(), QStringLiteral("Topic Not Found"));
        QVERIFY(browser.content()->toPlainText().contains(QStringLiteral("The help topic ../secret was not found.")));
        QVERIFY(browser.back_button()->isEnabled());
        browser.back_button()->click();
        QCOMPARE(browser.title_label()->text(), QStringLiteral("Scheduling"));
        QVERIFY(browser.forward_button()->isEnabled());

        browser.search_box()->setText(QStringLiteral("import csv"));
        browser.search();
        QCOMPARE(browser.results_label()->text(), QStringLiteral("Search Results (2)"));
        browser.result_list()->itemClicked(browser.result_list()->item(0));
        QCOMPARE(browser.title_label()->text(), QStringLiteral("Import and Export"));
        browser.search_box()->setText(QStringLiteral("zzzz"));
        browser.search();
        // An empty result puts one placeholder entry in the list, so item 0 exists here as well.
        QCOMPARE(browser.result_list()->item(0)->text(), QStringLiteral("No results found"));
    }

    // Expected strings are complete, including the newline that ends each block.
    void markdown_escapes_first_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        QTest::newRow("address") << "From: Ann <ann@example.org>"
                                 << "<p>From: Ann &lt;ann@example.org&gt;</p>\n";
        QTest::newRow("comparison") << "x < y & z"
                                    << "<p>x &lt; y &amp; z</p>\n";
        QTest::newRow("emphasis") << "**bold** and *it*"
                                  << "<p><strong>bold</strong> and <em>it</em></p>\n";
        // Inside backticks the angle brackets are escaped but the asterisks stay literal, so code
        // must be kept apart from the emphasis step.
        QTest::newRow("code keeps stars") << "use `*a* <b>` here"
                                          << "<p>use <code>*a* &lt;b&gt;</code> here</p>\n";
        QTest::newRow("heading") << "## Setup & run"
                                 << "<h2>Setup &amp; run</h2>\n";
        // The word after the fence becomes the class, and the line break before the closing fence
        // is not part of the code.
        QTest::newRow("fenced") << "```cpp\nif (a < b) *x*;\n```"
                                << "<pre><code class=\"cpp\">if (a &lt; b) *x*;</code></pre>\n";
        QTest::newRow("list") << "- one\n- **two**"
                              << "<ul>\n<li>one</li>\n<li><strong>two</strong></li>\n</ul>\n";
        // The row of dashes only marks the line above it as the header and produces no output.
        QTest::newRow("table") << "| Key | Use |\n|---|---|\n| F1 | <help> |"
                               << "<table>\n<tr><th>Key</th><th>Use</th></tr>\n<tr><td>F1</td><td>&lt;help&gt;</td>"
                                  "</tr>\n</table>\n";
        QTest::newRow("link") << "[guide](https://example.org/a)"
                              << "<p><a href=\"https://example.org/a\">guide</a></p>\n";
        // The link target ends at the first closing parenthesis, so it is "javascript:alert(1" and
        // the second parenthesis remains as text. The target is refused, which leaves the label x
        // followed by that parenthesis.
        QTest::newRow("script link dropped") << "[x](javascript:alert(1))"
                                             << "<p>x)</p>\n";
    }
    void markdown_escapes_first() {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        QCOMPARE(HelpMarkdown::to_html(markdown), html);
    }
};

QTEST_MAIN(TestHelpSystem)
#include "test_help_system.moc"
