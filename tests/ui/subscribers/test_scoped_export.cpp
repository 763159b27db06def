/*
 * Runs the subscriber export from the button to the finished file, in a main window over a fresh
 * test database. run_export() queues answers for the options dialog and the save dialog, then
 * clicks the button; the tests that use it go on to check the message boxes and the file. init()
 * fills the database before it builds the window, and cleanup() takes them down in reverse. The
 * temporary folder belongs to the test object and is shared by the tests, which therefore write
 * under different file names.
 */
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/ModalAnswers.h"
#include "ui/subscribers/BulkOperationsToolbar.h"
#include "ui/subscribers/ExportSubscriberDialog.h"
#include "ui/subscribers/SubscriberFilterWidget.h"
#include "ui/subscribers/SubscriberListView.h"
#include "ui/subscribers/SubscriberPageView.h"
#include "ui/subscribers/SubscriberTableModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace brevlon;

// The subscriber page's "Export..." button in the running window: the
// selection, the filter's matches or everyone, with the chosen columns.
class TestScopedExport : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared before the window because members are destroyed in reverse order, which keeps the
    // database alive longer than the window.
    std::unique_ptr<test::TestDatabase> db_;
    std::unique_ptr<MainWindow> window_;

    SubscriberPageView* page() const { return window_->subscriber_page(); }

    // A file that cannot be opened reads as empty and so fails the comparison with the expected
    // bytes. Without the Text flag the \r\n line ends arrive unchanged.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Clicks "Export...", picks the scope and columns, and answers the save
    // dialog with `path`; returns the texts of the message boxes that followed.
    ModalAnswers* run_export(ExportScope scope, const QStringList& unchecked, const QString& path,
                             QStringList* scope_texts) {
        // The caller owns the result. The handlers must be queued before the click at the end,
        // because the dialogs open and are answered during that click.
        auto* answers = new ModalAnswers;
        // [=] copies the scope, the columns and the path, but of scope_texts only the pointer, so
        // the caller's list must outlive the click. A failing QVERIFY leaves just this lambda, not
        // run_export().
        answers->add_handler([=](QDialog* d) {
            auto* dialog = qobject_cast<ExportSubscriberDialog*>(d);
            QVERIFY(dialog);
            // Recorded before anything is chosen, with " [off]" added to a scope that cannot be
            // picked.
            for (ExportScope s : {ExportScope::SELECTED, ExportScope::FILTERED, ExportScope::ALL})
                *scope_texts << dialog->scope_button(s)->text() +
                                    (dialog->scope_button(s)->isEnabled() ? QString() : QStringLiteral(" [off]"));
            dialog->scope_button(scope)->setChecked(true);
            for (const QString& id : unchecked)
                dialog->column_box(id)->setChecked(false);
            dialog->export_button()->click();
        });
        answers->add_handler([=](QDialog* d) {
            auto* files = qobject_cast<QFileDialog*>(d);
            QVERIFY(files);
            QCOMPARE(files->windowTitle(), QStringLiteral("Save CSV File"));
            // Typed into the name box, as a person would.
            files->setDirectory(QFileInfo(path).absolutePath());
            // fileNameEdit is the object name of the name box in Qt's own file dialog. A native
            // platform dialog has no such child, and the check below would fail.
            auto* name_box = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name_box);
            name_box->setText(QFileInfo(path).fileName());
            d->accept(); // through QDialog: the file dialog's own accept() is protected
        });
        page()->bulk_toolbar()->export_button()->click();
        return answers;
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
        test::SegmentFixture f(db_->session());
        // A fixed UTC time, so the expected file can name the exact text 2024-05-06 07:08:09.
        const QDateTime consent(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
        // The comma in the name makes the CSV writer quote the field.
        f.subscriber("ann@example.org", "Lee, Ann", "donor", true, consent);
        f.subscriber("bob@example.org", "Bob", "donor,events", true, consent);
        // Capital D and no consent: the donor filter must still match this row, and its date
        // column comes out empty.
        f.subscriber("cat@example.org", "Cat", "Donor", false);
        f.subscriber("dan@example.org", "Dan", "events", true, consent);
        db_->session().commit();
        window_ = std::make_unique<MainWindow>();
        window_->show();
    }
    void cleanup() {
        // The window goes first, while the database its views work on still exists.
        window_.reset();
        db_.reset();
    }

    void exports_the_chosen_scope_data() {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<QByteArray>("file");
        // The file starts with the UTF-8 byte order mark. It stands in a literal of its own
        // because a hex escape takes in every hex digit that follows: joined to "Email", \xBF
        // would swallow the E. Dan has only the events tag and is left out.
        QTest::newRow("filtered, without dates") << int(ExportScope::FILTERED) << QStringList{"consent_date"}
                                                 << QByteArray("\xEF\xBB\xBF"
                                                               "Email,Name,Tags,Consent Status\r\n"
                                                               "ann@example.org,\"Lee, Ann\",donor,Yes\r\n"
                                                               "bob@example.org,Bob,\"donor, events\",Yes\r\n"
                                                               "cat@example.org,Cat,Donor,No\r\n");
        // Cat has no consent date, so her line ends right after the comma.
        QTest::newRow("selected, address and date")
            << int(ExportScope::SELECTED) << QStringList{"name", "tags", "consent_status"}
            << QByteArray("\xEF\xBB\xBF"
                          "Email,Opt-in Date\r\n"
                          "ann@example.org,2024-05-06 07:08:09\r\n"
                          "cat@example.org,\r\n");
        // The donor filter and the two selected rows are still in place here, yet dan is exported
        // too: this scope ignores both.
        QTest::newRow("all") << int(ExportScope::ALL) << QStringList{"name", "tags", "consent_status", "consent_date"}
                             << QByteArray("\xEF\xBB\xBF"
                                           "Email\r\nann@example.org\r\nbob@example.org\r\ncat@example.org\r\n"
                                           "dan@example.org\r\n");
    }

    void exports_the_chosen_scope() {
        QFETCH(int, scope);
        QFETCH(QStringList, unchecked);
        QFETCH(QByteArray, file);
        // Narrow the page to the donors and select two of them on the page.
        page()->filter_widget()->tag_box()->setCurrentText("donor");
        SubscriberListView* list = window_->subscriber_view();
        QCOMPARE(list->model()->rowCount(), 3);
        // The rows are found by address, so the test does not depend on the order in which the
        // table sorts them.
        QList<int> rows;
        for (int row = 0; row < 3; ++row) {
            const QString email = list->model()->index(row, 0).data().toString();
            if (email == "ann@example.org" || email == "cat@example.org")
                rows << row;
        }
        QCOMPARE(rows.size(), 2);
        // Select adds to what is already selected; with ClearAndSelect only the last row would
        // remain. Rows widens the one index to its whole row.
        for (int row : rows)
            list->table()->selectionModel()->select(list->model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(page()->bulk_toolbar()->selection_count(), 2);

        const QString path = dir_.filePath(QStringLiteral("scoped_%1.csv").arg(scope));
        QStringList scope_texts;
        std::unique_ptr<ModalAnswers> answers(run_export(ExportScope(scope), unchecked, path, &scope_texts));
        // The same three texts whichever scope is exported: two rows selected, three donors, four
        // subscribers in all.
        QCOMPARE(scope_texts, (QStringList{"Selected subscribers only (2 selected)",
                                           "Filtered subscribers (3 matching)", "All subscribers (4 total)"}));
        QCOMPARE(answers->titles, QStringList{"Export Complete"});
        // Line ends less the header: the filtered file has four, so three subscribers. This holds
        // as long as no field contains a line break.
        const int count = file.count("\r\n") - 1;
        // value(0) gives an empty string when no box appeared, so the comparison fails where at(0)
        // would abort the run.
        QCOMPARE(answers->texts.value(0),
                 QStringLiteral("Successfully exported %1 subscribers to:\n%2").arg(count).arg(path));
        QCOMPARE(read(path), file);
        QCOMPARE(window_->statusBar()->currentMessage(),
                 QStringLiteral("Successfully exported %1 subscribers").arg(count));
    }

    void an_export_of_nobody_fails_and_writes_no_file() {
        // Deleted through the test's session after the window has loaded four rows; the zeros
        // expected below mean the dialog must not offer the old counts.
        db_->session().execute("DELETE FROM subscribers");
        db_->session().commit();
        const QString path = dir_.filePath(QStringLiteral("nobody.csv"));
        QStringList scope_texts;
        std::unique_ptr<ModalAnswers> answers(run_export(ExportScope::ALL, {}, path, &scope_texts));
        // Everyone stays available even at zero, so the export gets past the save dialog and fails
        // only when it finds nobody to write.
        QCOMPARE(scope_texts, (QStringList{"Selected subscribers only (0 selected) [off]",
                                           "Filtered subscribers (0 matching) [off]", "All subscribers (0 total)"}));
        QCOMPARE(answers->titles, QStringList{"Export Failed"});
        QCOMPARE(answers->texts, QStringList{"Failed to export subscribers:\nNo subscribers to export"});
        QVERIFY(!QFile::exists(path));
    }

    void no_column_is_refused() {
        bool cancelled = false;
        ModalAnswers answers({}, [&cancelled](QDialog* d) {
            auto* dialog = qobject_cast<ExportSubscriberDialog*>(d);
            QVERIFY(dialog);
            QObject::connect(dialog, &ExportSubscriberDialog::export_cancelled, [&cancelled] { cancelled = true; });
            for (const auto& [id, label] : ExportSubscriberDialog::COLUMNS)
                dialog->column_box(id)->setChecked(false);
            // With no column left this click raises the warning and leaves the dialog open, so the
            // cancel click is needed to end it.
            dialog->export_button()->click();
            dialog->cancel_button()->click();
        });
        page()->bulk_toolbar()->export_button()->click();
        QCOMPARE(answers.titles, QStringList{"No Columns Selected"});
        QCOMPARE(answers.texts, QStringList{"Please select at least one column to export."});
        // The warning is recorded in titles and texts but not counted here; a save dialog would
        // have made this 2.
        QCOMPARE(answers.dialogs_seen, 1);
        QVERIFY(cancelled);
    }
};

QTEST_MAIN(TestScopedExport)
#include "test_scoped_export.moc"
