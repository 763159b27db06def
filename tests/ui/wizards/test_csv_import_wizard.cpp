/*
 * Drives the CSV import wizard as a user would, by clicking its buttons, and checks both the
 * widgets and the rows that reach the database. Control goes from file selection through column
 * mapping to the import run, and the next button opens up only when the current step is valid.
 * Each test has its own database and wizard and shares one temporary directory, so the files
 * written there have different names. Besides a complete run, the tests cover mapping by hand,
 * files that cannot be loaded and cancelling during an import.
 */
#include "../ModalAnswers.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "services/import_export/CsvReader.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/wizards/CSVImportWizard.h"
#include "ui/wizards/ColumnMappingStep.h"
#include "ui/wizards/FileSelectionStep.h"
#include "ui/wizards/ImportProgressStep.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

namespace {

// An export of unsubscribed and subscribed members as another mailing tool
// writes it: Windows-1252, semicolons, quoted line breaks, a blank line, an
// address in capitals with blanks, a repeat, a bad address, opt-in times on
// rows that also carry an unsubscribe time.
const QByteArray OTHER_TOOL_EXPORT =
    "Email Address;First Name;Last Name;TAGS;OPTIN_TIME;UNSUB_TIME;NOTES\r\n"
    " ANNA@Example.org ;Anna;M\xFCller;\"donor, volunteer\";2023-05-01 10:00:00;;\"likes\r\nnewsletters\"\r\n"
    "bob@example.org;Bob;;volunteer;2023-06-01 09:00:00;2024-01-02 03:04:05;\r\n"
    "\r\n"
    "anna@example.org;Anna;Again;;2023-05-01 10:00:00;;\r\n"
    "not-an-email;X;;;;;\r\n"
    "cara@example.org;Cara;O'Brien;;;;\x93quoted\x94\r\n";

// Opens without the Text flag, so line endings and Windows-1252 bytes reach the disk unchanged.
// The QFile destructor closes and flushes the file on return, before a wizard reads it.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

class TestCsvImportWizard : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

  private slots:
    void initTestCase() { TestSettings::install(); }

    void messy_export_of_another_tool_through_the_wizard() {
        TestDatabase db;
        const QString path = write(dir, "members_export.csv", OTHER_TOOL_EXPORT);
        // The wizard gets a pointer to the session, so db is declared first and therefore
        // destroyed after it. The same order is kept in the other tests.
        CSVImportWizard wizard(&db.session(), nullptr, path);
        QSignalSpy completed(&wizard, &CSVImportWizard::import_completed);
        wizard.show();
        // The path given to the constructor is loaded without a call from the test, so the result
        // is waited for here.
        QTRY_VERIFY(wizard.file_step()->is_valid());
        QCOMPARE(wizard.file_step()->status_label()->text(), QStringLiteral("File loaded successfully"));
        // Five records: Anna, Bob, the second Anna, the bad address and Cara. The blank line does
        // not count, and Anna's quoted line break does not split her record.
        QVERIFY(wizard.file_step()->info_label()->text().contains("Records: 5"));
        // Column 2 is Last Name. The byte FC reads as ü in Windows-1252 and is invalid as UTF-8,
        // so this fails if the encoding is taken wrongly.
        QCOMPARE(wizard.file_step()->preview_table()->item(0, 2)->text(), QString::fromUtf8("Müller"));
        QVERIFY(wizard.next_button()->isEnabled());
        QVERIFY(!wizard.back_button()->isEnabled());

        wizard.next_button()->click();
        QCOMPARE(wizard.current_step(), 1);
        QCOMPARE(wizard.next_button()->text(), QStringLiteral("Import"));
        ColumnMappingStep* mapping = wizard.mapping_step();
        QCOMPARE(mapping->choice(0)->currentText(), QStringLiteral("Email Address"));
        // Choices are numbered from 0 in file order: 4 is OPTIN_TIME, matched to Consent, and 5 is
        // UNSUB_TIME, which has no target field. Bob's result below shows that the unsubscribe
        // time still counts although its column is skipped.
        QCOMPARE(mapping->choice(4)->currentText(), QStringLiteral("Consent"));
        QCOMPARE(mapping->choice(5)->currentText(), QStringLiteral("(skip)"));
        QVERIFY(!mapping->assume_consent_box()->isChecked());
        QCOMPARE(mapping->status_label()->text(), QStringLiteral("Mapping valid - Email column mapped"));

        wizard.next_button()->click();
        QCOMPARE(wizard.current_step(), 2);
        // The result stays empty until the run has finished, and the macro keeps events going
        // meanwhile. The longer limit allows for slow machines.
        QTRY_VERIFY_WITH_TIMEOUT(wizard.progress_step()->get_result().has_value(), 20000);
        const ImportResult& result = *wizard.progress_step()->get_result();
        QCOMPARE(result.total_rows, 5);
        // Anna, Bob and Cara are imported, which with one duplicate and one error makes up the
        // five rows. Being unsubscribed does not keep Bob out; it only costs him the consent.
        QCOMPARE(result.imported, 3);
        QCOMPARE(result.duplicates.size(), 1);
        QCOMPARE(result.duplicates[0].row, 6); // line of the file, after the quoted break and the blank line
        QCOMPARE(result.errors.size(), 1);
        QCOMPARE(result.errors[0].row, 7);
        QCOMPARE(wizard.progress_step()->title_label()->text(), QStringLiteral("Import Complete"));
        QVERIFY(wizard.progress_step()->error_table()->isVisibleTo(&wizard));
        QCOMPARE(wizard.next_button()->text(), QStringLiteral("Close"));

        wizard.next_button()->click();
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed[0][0].toInt(), 3);

        SubscriberRepository repo(db.session());
        // The address was stored trimmed and in lower case, which is also how the later row was
        // recognised as a repeat. The first row wins, so the last name is Müller and not Again.
        const Subscriber anna = *repo.find_by_email("anna@example.org");
        QCOMPARE(anna.name(), QString::fromUtf8("Anna Müller"));
        QCOMPARE(anna.tags(), QStringLiteral("donor,volunteer"));
        QVERIFY(anna.has_consent());
        // The file gives no time zone, and the opt-in time is taken as UTC rather than local time,
        // so the result does not depend on the machine.
        QCOMPARE(*anna.consent_date(), QDateTime(QDate(2023, 5, 1), QTime(10, 0), QTimeZone::utc()));
        const Subscriber bob = *repo.find_by_email("bob@example.org");
        QVERIFY(!bob.consent_given()); // unsubscribed in the other tool
        QCOMPARE(bob.tags(), QStringLiteral("volunteer"));
        const Subscriber cara = *repo.find_by_email("cara@example.org");
        QVERIFY(!cara.consent_given()); // no opt-in time
        QCOMPARE(cara.name(), QStringLiteral("Cara O'Brien"));
        // Anna and Bob carry this tag; subscribers without consent are counted as well.
        QCOMPARE(TagRepository(db.session()).find_by_name("volunteer")->usage_count(), 2);
    }

    void mapping_rules_and_assumed_consent_confirmation() {
        TestDatabase db;
        const QString path =
            write(dir, "plain.csv", "who,E-mail,note\nAnn,ann@x.org," + QByteArray(45, 'n') + "\nBo,bo@x.org,\n");
        CSVImportWizard wizard(&db.session());
        // Called directly, load_file has its result ready on return, so no window or waiting is
        // needed. A missing email column is only a warning here: the file still loads, and the
        // mapping step is what blocks the import.
        QVERIFY(wizard.file_step()->load_file(path));
        QVERIFY(wizard.file_step()->status_label()->text().startsWith("Warning: No obvious email column"));
        wizard.next_button()->click();
        ColumnMappingStep* mapping = wizard.mapping_step();
        QVERIFY(!wizard.next_button()->isEnabled());
        QCOMPARE(mapping->status_label()->text(), QStringLiteral("Please map an Email column"));
        mapping->choice(1)->setCurrentIndex(mapping->choice(1)->findText("Email Address"));
        QVERIFY(wizard.next_button()->isEnabled());
        // Long samples are cut to 40 characters in total, 37 of the text and three dots.
        QCOMPARE(ColumnMappingStep::sample_text(QString(45, 'n')), QString(37, 'n') + "...");

        // Checking the box asks first, naming the rows it will consent.
        {
            // The answer is prepared before the box is ticked, because the question opens inside
            // setChecked. Answering No must clear the box again, as otherwise both rows would be
            // imported as consented.
            ModalAnswers answers({QMessageBox::No});
            mapping->assume_consent_box()->setChecked(true);
            QCOMPARE(answers.titles, QStringList{"Assume Consent"});
            QVERIFY(answers.texts[0].startsWith("This marks 2 row(s) as consented"));
            QVERIFY(!mapping->assume_consent_box()->isChecked());
        }
        {
            ModalAnswers answers({QMessageBox::Yes});
            mapping->assume_consent_box()->setChecked(true);
            QVERIFY(mapping->assume_consent_box()->isChecked());
        }
        mapping->reset_button()->click();
        // Reset drops the Email choice made by hand and returns to the automatic mapping, which
        // finds none in this file.
        QVERIFY(!wizard.next_button()->isEnabled());
        wizard.back_button()->click();
        QCOMPARE(wizard.current_step(), 0);
    }

    void failed_load_and_missing_initial_file() {
        TestDatabase db;
        CSVImportWizard wizard(&db.session(), nullptr, dir.filePath("no-such-file.csv"));
        wizard.show();
        // A missing file should leave the step invalid, which it also is before loading, so the
        // pause gives the initial load time to be tried.
        QTest::qWait(200);
        QVERIFY(!wizard.file_step()->is_valid());
        QVERIFY(!wizard.next_button()->isEnabled());
        const QString broken = write(dir, "broken.csv", "email,name\na@x.org,\"never closed\n");
        QVERIFY(!wizard.file_step()->load_file(broken));
        QCOMPARE(wizard.file_step()->status_label()->text(),
                 QStringLiteral("Error loading file: Unterminated quoted field starting on line 2"));
    }

    void closing_mid_run_rolls_back() {
        TestDatabase db;
        QByteArray csv = "email\n";
        // Enough rows that the import is still under way when cancel is clicked. The addresses
        // differ, m0 to m29999, so none is dropped as a duplicate.
        for (int i = 0; i < 30000; ++i)
            csv += QStringLiteral("m%1@x.org\n").arg(i).toUtf8();
        const QString path = write(dir, "big.csv", csv);
        CSVImportWizard wizard(&db.session());
        QVERIFY(wizard.file_step()->load_file(path));
        wizard.next_button()->click();
        QSignalSpy completed(&wizard, &CSVImportWizard::import_completed);
        wizard.next_button()->click();
        QVERIFY(wizard.progress_step()->is_running());
        // No events are processed by the test between the clicks and the checks, so cancelling
        // must have stopped the run by the time click() returns. A count of 0 shows that no part
        // of the batch was kept, and the missing signal that no import was reported.
        wizard.cancel_button()->click();
        QVERIFY(!wizard.progress_step()->is_running());
        QCOMPARE(completed.size(), 0);
        QCOMPARE(SubscriberRepository(db.session()).count(), 0);
    }
};

QTEST_MAIN(TestCsvImportWizard)
#include "test_csv_import_wizard.moc"
