/*
 * Checks where tooltip texts come from and how they reach the user, on registered widgets and
 * through signals that ask for a help topic. The manager reads its texts from a JSON file and
 * falls back to a built-in set if the file gives none, so tests that want the built-in texts pass
 * a path that does not exist. Shortcuts named in the texts are compared with the menus of a real
 * main window, which keeps the two from drifting apart.
 */
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/help/ContextualHelpButton.h"
#include "ui/help/TooltipManager.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevlon;

class TestTooltipManager : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // The static counter gives each call a file of its own, starting with tooltips1.json, so data
    // rows do not overwrite each other. The local QFile closes on return, so the content is on
    // disk before the caller uses the path.
    QString file_with(const QByteArray& content) {
        static int count = 0;
        const QString path = dir_.filePath(QStringLiteral("tooltips%1.json").arg(++count));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    void sources_of_the_texts_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first_short");
        // A null byte array stands for no file at all. This row and the next three must all end
        // with the 25 built-in texts, whether the file is absent, cut short, without the expected
        // key or empty under it.
        QTest::newRow("no file") << QByteArray() << 25 << "Enter the subscriber's email address";
        QTest::newRow("not json") << QByteArray("{\"tooltips\": ") << 25 << "Enter the subscriber's email address";
        QTest::newRow("no tooltips key") << QByteArray("{\"other\": {}}") << 25
                                         << "Enter the subscriber's email address";
        QTest::newRow("empty tooltips") << QByteArray("{\"tooltips\": {}}") << 25
                                        << "Enter the subscriber's email address";
        // One valid entry replaces the built-in set and is not merged into it, so the count falls
        // from 25 to 1.
        QTest::newRow("from the file")
            << QByteArray("{\"tooltips\": {\"email_input\": {\"short\": \"Address\", \"keywords\": [\"mail\"]}}}") << 1
            << "Address";
    }
    void sources_of_the_texts() {
        QFETCH(QByteArray, content);
        QFETCH(int, count);
        QFETCH(QString, first_short);
        // Only the null content of the first row selects the path that is never written.
        const QString path = content.isNull() ? dir_.filePath(QStringLiteral("absent.json")) : file_with(content);
        TooltipManager manager(path);
        QCOMPARE(manager.get_all_widget_ids().size(), count);
        // The result is dereferenced unchecked, which works because email_input is in the built-in
        // set and in the sample file alike.
        QCOMPARE(manager.get_tooltip_content(QStringLiteral("email_input"))->short_text, first_short);
    }

    void extended_text_and_search() {
        TooltipManager manager(dir_.filePath(QStringLiteral("absent.json")));
        // The argument asks for the extended form: short text, description and example, separated
        // by blank lines, with "Example: " put before the last.
        QCOMPARE(manager.get_tooltip_content(QStringLiteral("smtp_port_input"))->get_tooltip_text(true),
                 QStringLiteral("SMTP server port number\n\nCommon ports: 587 (TLS), 465 (SSL), 25 (unencrypted)"
                                "\n\nExample: 587"));
        // This entry has nothing to add, so its extended form equals the short text, with no blank
        // lines trailing after it.
        QCOMPARE(manager.get_tooltip_content(QStringLiteral("btn_add"))->get_tooltip_text(true),
                 QStringLiteral("Add a new subscriber (Ctrl+N)"));
        QStringList ids;
        for (const TooltipContent& found : manager.search_tooltips(QStringLiteral("CSV")))
            ids << found.widget_id;
        // Sorting makes the comparison independent of the order in which the search returns its
        // hits.
        ids.sort();
        QCOMPARE(ids, QStringList({"btn_export", "btn_import", "file_selector"}));
    }

    void registered_widgets_may_go_away() {
        TooltipManager manager(dir_.filePath(QStringLiteral("absent.json")));
        QSignalSpy shown(&manager, &TooltipManager::tooltip_shown);
        QSignalSpy help(&manager, &TooltipManager::help_requested);
        // Created without a parent, so the test alone decides when the widget dies.
        auto* edit = new QLineEdit;
        // Registration does two things: it puts the text on the widget and names the widget after
        // the id.
        manager.register_widget(edit, QStringLiteral("email_input"));
        QCOMPARE(edit->toolTip(), QStringLiteral("Enter the subscriber's email address"));
        QCOMPARE(edit->objectName(), QStringLiteral("email_input"));
        // New content must reach a widget that is already registered, without registering it
        // again.
        manager.set_tooltip_content(QStringLiteral("email_input"), QStringLiteral("Changed"));
        QCOMPARE(edit->toolTip(), QStringLiteral("Changed"));
        // From here on the id is still known but its widget is gone. The next two calls must cope
        // with that, and the extended tooltip is still announced by its signal.
        delete edit;
        manager.set_tooltip_content(QStringLiteral("email_input"), QStringLiteral("Again"));
        manager.show_extended_tooltip(QStringLiteral("email_input"));
        QCOMPARE(shown.size(), 1);
        manager.show_help_for_widget(QStringLiteral("btn_import"));
        // btn_add has no help topic, so of the two requests only the one for btn_import emits a
        // signal.
        manager.show_help_for_widget(QStringLiteral("btn_add"));
        QCOMPARE(help.size(), 1);
        QCOMPARE(help[0][0].toString(), QStringLiteral("import-export"));
    }

    void named_shortcuts_are_the_real_ones() {
        test::TestDatabase db;
        MainWindow window;
        QMap<QString, QString> keys;
        // Every direct menu entry is stored, with an empty string if it has no shortcut. Mnemonic
        // marks and dots are removed so that the names equal those in the table below.
        for (QAction* menu : window.menuBar()->actions())
            for (QAction* action : menu->menu()->actions())
                keys.insert(action->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")),
                            action->shortcut().toString(QKeySequence::PortableText));
        const QMap<QString, QString> actions{{QStringLiteral("btn_add"), QStringLiteral("Add Subscriber")},
                                             {QStringLiteral("btn_import"), QStringLiteral("Import Subscribers")},
                                             {QStringLiteral("btn_export"), QStringLiteral("Export Subscribers")}};
        TooltipManager manager(dir_.filePath(QStringLiteral("absent.json")));
        // Captures the text in parentheses at the very end, so "Add a new subscriber (Ctrl+N)"
        // gives "Ctrl+N".
        static const QRegularExpression named(QStringLiteral("\\(([^)]+)\\)$"));
        for (auto it = actions.begin(); it != actions.end(); ++it) {
            const QString text = manager.get_tooltip_content(it.key())->short_text;
            QCOMPARE(named.match(text).captured(1), keys.value(it.value()));
        }
        // The list binds these keys itself (SubscriberListView).
        QVERIFY(manager.get_tooltip_content(QStringLiteral("btn_edit"))->short_text.endsWith("(Enter)"));
        QVERIFY(manager.get_tooltip_content(QStringLiteral("btn_delete"))->short_text.endsWith("(Delete)"));
        // Any opening parenthesis would suggest a key, and this text must not name one.
        QVERIFY(!manager.get_tooltip_content(QStringLiteral("btn_search"))->short_text.contains(QLatin1Char('(')));
    }

    void help_button_asks_for_its_topic() {
        // The button keeps the topic it was built with and passes it on as the signal's argument,
        // so a receiver does not need to know which button was pressed.
        ContextualHelpButton button(QStringLiteral("email-provider"));
        QSignalSpy clicked(&button, &ContextualHelpButton::help_clicked);
        QCOMPARE(button.text(), QStringLiteral("?"));
        QCOMPARE(button.toolTip(), QStringLiteral("Click for more information"));
        button.click();
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0][0].toString(), QStringLiteral("email-provider"));
    }
};

QTEST_MAIN(TestTooltipManager)
#include "test_tooltip_manager.moc"
