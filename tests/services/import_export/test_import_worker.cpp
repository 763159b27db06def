/*
 * Drives the CSV import from file bytes to stored subscribers and checks both the database and
 * what the worker reports. Most database tests pass their text through import_text, which writes a
 * file, surveys it, builds a worker from the survey and collects its signals in a Run. The consent
 * tests skip the database and turn cells straight into an ImportRow. Tests that need a database
 * build their own TestDatabase, so no stored rows pass from one test to the next. A run is
 * expected to end in one of two ways, a result or an error text, and the tests on cancelling,
 * changed files and a full disk check that the stored rows agree with that ending.
 */
#include "database/Session.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "services/import_export/CsvReader.h"
#include "services/import_export/CsvStream.h"
#include "services/import_export/ImportRow.h"
#include "services/import_export/ImportWorker.h"
#include "support/TestDatabase.h"
#include "utils/DateTimeText.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

namespace {

// How a run ended: result stays empty unless finished was emitted, so a test must check it before
// reading through it, and error then holds the reason.
struct Run {
    std::optional<ImportResult> result;
    QString error;
};

// Writes the bytes unchanged under a name no earlier call in this process has used, so several
// imports can share a folder. The QFile closes on return, so the data is flushed before anyone
// opens the path.
QString write_file(const QString& folder, const QByteArray& bytes) {
    static int files = 0;
    const QString path = QDir(folder).filePath(QStringLiteral("import%1.csv").arg(++files));
    QFile file(path);
    // A short write counts as a failure too, since a cut-off fixture would make a test fail for
    // the wrong reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// Both lambdas write into the local run during run_in, so the outcome is complete when the call
// returns. They hold references to that local and stay connected, so give each worker to this
// function only once.
Run run_worker(ImportWorker& worker, Session& session) {
    Run run;
    QObject::connect(&worker, &ImportWorker::finished, [&](const ImportResult& r) { run.result = r; });
    QObject::connect(&worker, &ImportWorker::error, [&](const QString& e) { run.error = e; });
    worker.run_in(session);
    return run;
}

// As the wizard does it: the file surveyed, then read again by the worker,
// here in small pieces so that records straddle them.
Run import_text(Session& session, const QByteArray& csv, ImportOptions options = {},
                std::optional<ColumnMapping> mapping = std::nullopt) {
    // Static, so the folder is shared by all calls and removed when the process ends; the counter
    // in write_file keeps the files apart.
    static QTemporaryDir dir;
    const CsvSurveyResult read = CsvStream::survey(write_file(dir.path(), csv), 5, 7);
    // The "read: " prefix tells a survey that failed from an error of the worker, which is passed
    // on as it is.
    if (!read.ok())
        return {std::nullopt, QStringLiteral("read: ") + read.error};
    ImportWorker worker(*read.survey, mapping ? *mapping : ColumnMapping::preset(read.survey->headers), options);
    worker.set_chunk_bytes(7);
    return run_worker(worker, session);
}

// Throws instead of using QVERIFY, because that macro leaves its function with a plain return and
// cannot be used where a value is returned.
Subscriber stored(Session& session, const QString& email) {
    std::optional<Subscriber> s = SubscriberRepository(session).find_by_email(email);
    if (!s)
        throw std::runtime_error(("not stored: " + email).toStdString());
    return *s;
}

} // namespace

// Qt Test runs the private slots one by one; a slot whose name ends in _data fills the table for
// the slot it is named after.
class TestImportWorker : public QObject {
    Q_OBJECT

  private slots:
    // In every row with a consent or opt-in column, assume is the reverse of the expected consent,
    // so code that merely followed the flag would fail. Only the two "notes" rows expect the
    // flag's own value.
    void consent_rules_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("assume");
        QTest::addColumn<bool>("consent");
        QTest::newRow("no overrides assume") << "consent"
                                             << "no" << true << false;
        // The spaces and the capital letter are deliberate: the cell has to be trimmed and
        // compared without regard to case.
        QTest::newRow("Yes") << "consent"
                             << " Yes " << false << true;
        QTest::newRow("empty cell in a consent column is no consent") << "consent"
                                                                      << "" << true << false;
        QTest::newRow("own full export False") << "consent_given"
                                               << "False" << true << false;
        QTest::newRow("own full export True") << "consent_given"
                                              << "True" << false << true;
        QTest::newRow("own subscriber export No") << "Consent Status"
                                                  << "No" << true << false;
        QTest::newRow("0") << "subscribed"
                           << "0" << true << false;
        // A filled time is consent in itself, with no yes or no beside it. The header is upper
        // case here and lower case in the next row, so the preset must recognise both.
        QTest::newRow("opt-in time consents") << "OPTIN_TIME"
                                              << "2024-03-01 09:15:00" << false << true;
        QTest::newRow("empty opt-in time") << "optin_time"
                                           << "" << true << false;
        // The cell says "yes", but "notes" is no consent column, so the text must be ignored. The
        // next row keeps the cell and turns the flag off, which flips the answer.
        QTest::newRow("no consent column: the flag") << "notes"
                                                     << "yes" << true << true;
        QTest::newRow("no consent column, flag off") << "notes"
                                                     << "yes" << false << false;
    }

    void consent_rules() {
        QFETCH(QString, header);
        QFETCH(QString, cell);
        QFETCH(bool, assume);
        QFETCH(bool, consent);
        // The headers stand in the same order as the cells below, which pairs the tested cell with
        // the tested header.
        const QStringList headers{QStringLiteral("email"), header};
        const QDateTime now = utc_now();
        const ImportRow row = ImportRow::from({{QStringLiteral("a@x.org"), cell}, 2}, headers,
                                              ColumnMapping::preset(headers), {assume, false}, now);
        QCOMPARE(row.consent, consent);
        // A consent date exists exactly when there is consent, so a refused row must not carry a
        // time.
        QCOMPARE(row.consent_date.has_value(), consent);
    }

    void withdrawal_columns_and_opt_in_dates() {
        const QStringList headers{"Email Address", "OPTIN_TIME", "UNSUB_TIME", "CLEAN_CAMPAIGN_TITLE"};
        const ColumnMapping mapping = ColumnMapping::preset(headers);
        const QDateTime now = utc_now();
        // The consent assumption is on for all these rows, so a missing consent can only come from
        // the withdrawal columns. The shared now lets the last check compare times exactly.
        auto row = [&](QStringList cells) { return ImportRow::from({cells, 2}, headers, mapping, {true, false}, now); };

        // Opt-in and unsubscribe times are both filled: the withdrawal wins, and the opt-in time
        // is not kept as a consent date.
        const ImportRow left = row({"a@x.org", "2023-01-02 03:04:05", "2024-05-06 07:08:09", ""});
        QVERIFY(!left.consent);
        QVERIFY(!left.consent_date);
        // A filled CLEAN_CAMPAIGN_TITLE withdraws consent as well, even without an unsubscribe
        // time.
        QVERIFY(!row({"a@x.org", "2023-01-02 03:04:05", "", "Spring appeal"}).consent);

        const ImportRow member = row({"a@x.org", "2023-01-02 03:04:05", "", ""});
        QVERIFY(member.consent);
        // The cell names no time zone and is read as UTC, so 03:04:05 stays 03:04:05.
        QCOMPARE(*member.consent_date, QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
        // A time in the future is not an opt-in time: the import's own time stands.
        const ImportRow future = row({"a@x.org", "2999-01-01 00:00:00", "", ""});
        QVERIFY(future.consent);
        QCOMPARE(*future.consent_date, now);
    }

    void rows_become_subscribers() {
        TestDatabase db;
        Subscriber existing(QStringLiteral("old@x.org"), QStringLiteral("Old Name"));
        SubscriberRepository(db.session()).create(existing);
        // Committed first, so the existing subscriber does not depend on how the worker ends its
        // own transaction on this session.
        db.session().commit();

        const Run run = import_text(db.session(), "Email Address,First Name,Last Name,TAGS,consent\n"
                                                  "  Ann@X.org ,Ann,Lee,\"a, b,,a\",yes\n"
                                                  ",Nobody,,,\n"
                                                  "\n"
                                                  "OLD@x.org,Other,,,yes\n"
                                                  "ann@x.org,Twice,,,yes\n"
                                                  "not-an-address,Bad,,,yes\n"
                                                  "bo@x.org,,Only Last,,no\n");
        // Has to come before the dereference below: on failure it leaves the test and prints the
        // worker's error.
        QVERIFY2(run.result, qPrintable(run.error));
        const ImportResult& r = *run.result;
        QCOMPARE(r.total_rows, 6);
        QCOMPARE(r.imported, 2);
        QCOMPARE(r.skipped, 3);
        QCOMPARE(r.duplicates.size(), 2);
        // Line numbers of the file: the blank line is counted.
        QCOMPARE(r.duplicates[0].row, 5);
        QCOMPARE(r.duplicates[0].email, QStringLiteral("old@x.org"));
        QCOMPARE(r.duplicates[1].row, 6);
        QCOMPARE(r.errors.size(), 1);
        QCOMPARE(r.errors[0].row, 7);
        QCOMPARE(r.errors[0].email, QStringLiteral("not-an-address"));
        QCOMPARE(r.errors[0].message, QStringLiteral("Invalid email format: not-an-address"));

        const Subscriber ann = stored(db.session(), "ann@x.org");
        QCOMPARE(ann.name(), QStringLiteral("Ann Lee"));
        // From "a, b,,a": blanks are trimmed, the empty entry is dropped and the second "a" is not
        // stored again.
        QCOMPARE(ann.tags(), QStringLiteral("a,b"));
        QVERIFY(ann.has_consent());
        const Subscriber bo = stored(db.session(), "bo@x.org");
        // With no first name the last name stands alone, without a leading space.
        QCOMPARE(bo.name(), QStringLiteral("Only Last"));
        QVERIFY(!bo.consent_given());
        QVERIFY(!bo.consent_date());
        QCOMPARE(stored(db.session(), "old@x.org").name(), QStringLiteral("Old Name"));
        // Imported tags are in the master list with their counts.
        QCOMPARE(TagRepository(db.session()).find_by_name("a")->usage_count(), 1);
    }

    // The stored subscriber has refused consent and the file says "yes". The name is replaced and
    // the tags are merged, but an import must not turn a refusal into consent.
    void update_existing_changes_names_and_tags_never_consent() {
        TestDatabase db;
        Subscriber existing(QStringLiteral("old@x.org"), QStringLiteral("Old"), false);
        existing.set_tags({QStringLiteral("donor")});
        SubscriberRepository(db.session()).create(existing);
        db.session().commit();

        // The second option flag is what lets a known address be updated; with the default options
        // the same case ends up among the duplicates.
        const Run run =
            import_text(db.session(), "email,name,tags,consent\nold@x.org,New Name,volunteer,yes\n", {true, true});
        QVERIFY(run.result);
        QCOMPARE(run.result->updated, 1);
        QCOMPARE(run.result->imported, 0);
        const Subscriber s = stored(db.session(), "old@x.org");
        QCOMPARE(s.name(), QStringLiteral("New Name"));
        QCOMPARE(s.tags(), QStringLiteral("donor,volunteer"));
        QVERIFY(!s.consent_given());
    }

    void failed_row_leaves_nothing_and_the_run_goes_on() {
        TestDatabase db;
        // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so the
        // row inserted before it can still be committed.
        db.session().execute("CREATE TRIGGER refuse BEFORE INSERT ON subscribers WHEN NEW.email = 'boom@x.org' "
                             "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
        db.session().commit();
        const Run run = import_text(db.session(), "email\na@x.org\nboom@x.org\nc@x.org\n");
        QVERIFY(run.result);
        QCOMPARE(run.result->imported, 2);
        QCOMPARE(run.result->errors.size(), 1);
        QCOMPARE(run.result->errors[0].row, 3);
        QVERIFY(run.result->errors[0].message.contains("refused by trigger"));
        // One row before the failure and one after it are stored, so the error neither undid
        // earlier work nor stopped the loop.
        QCOMPARE(SubscriberRepository(db.session()).count(), 2);
    }

    void disk_full_never_reports_unstored_rows() {
        TestDatabase db;
        // The names alone take 3000 × 60 = 180,000 bytes. The 20 extra pages allowed below hold
        // 81,920 bytes at 4096 bytes a page, so the space runs out partway.
        QByteArray csv = "email,name\n";
        for (int i = 0; i < 3000; ++i)
            csv += QStringLiteral("p%1@x.org,%2\n").arg(i).arg(QString(60, QLatin1Char('n'))).toUtf8();
        const qint64 pages = db.session().scalar("PRAGMA page_count").toLongLong();
        db.session().query(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 20)).next();
        const Run run = import_text(db.session(), csv);
        db.session().query(QStringLiteral("PRAGMA max_page_count = 1000000")).next();
        const qint64 count = SubscriberRepository(db.session()).count();
        // When the database is full SQLite may undo just the statement or the whole transaction,
        // so two endings are accepted. Either there is a result whose imported count matches the
        // table, or an error and an empty table.
        if (run.result) {
            QVERIFY(run.result->errors.size() > 0);
            QCOMPARE(count, qint64(run.result->imported));
        } else {
            QVERIFY2(run.error.startsWith("Database error"), qPrintable(run.error));
            QCOMPARE(count, qint64(0));
        }
    }

    // Uses rows held in memory, and enough of them that progress is reported before the last one.
    // If the only report came at the end, cancel would not be called and the test would fail.
    void cancel_rolls_everything_back() {
        TestDatabase db;
        QByteArray csv = "email\n";
        for (int i = 0; i < 20000; ++i)
            csv += QStringLiteral("c%1@x.org\n").arg(i).toUtf8();
        CsvReadResult read = CsvReader::read_bytes(csv);
        ImportWorker worker(read.table->headers, read.table->rows, ColumnMapping::preset(read.table->headers), {});
        QSignalSpy finished(&worker, &ImportWorker::finished);
        QSignalSpy error(&worker, &ImportWorker::error);
        QObject::connect(&worker, &ImportWorker::progress, [&](int done, int total) {
            // The slot runs inside run_in, so this cancels in the middle of the work. The guard
            // leaves out the final report, when nothing would be left to cancel.
            if (done < total)
                worker.cancel();
        });
        worker.run_in(db.session());
        // A cancelled run ends with exactly one error and no finished signal, so a listener
        // waiting for either one hears the end once.
        QCOMPARE(finished.size(), 0);
        QCOMPARE(error.size(), 1);
        QCOMPARE(error[0][0].toString(), QStringLiteral("Import cancelled"));
        QCOMPARE(SubscriberRepository(db.session()).count(), 0);
    }

    // The worker reads the file again: what changed since the survey must
    // not be half imported.
    void file_changed_after_its_survey_data() {
        QTest::addColumn<QByteArray>("now");
        QTest::addColumn<QString>("error");
        QTest::newRow("other header") << QByteArray("mail,name\na@x.org,A\n") << "has changed since it was loaded";
        // The first data row is valid and is read before the fault is found, so this case shows
        // that rows already handled are taken back.
        QTest::newRow("unterminated quote after good rows")
            << QByteArray("email,name\na@x.org,A\nb@x.org,\"B\n") << "Unterminated quoted field starting on line 3";
        // Empty bytes tell the test to delete the file instead of rewriting it.
        QTest::newRow("gone") << QByteArray() << "Cannot read";
    }

    // Does the steps of import_text by hand, because the file has to change between the survey and
    // the run.
    void file_changed_after_its_survey() {
        QFETCH(QByteArray, now);
        QFETCH(QString, error);
        TestDatabase db;
        const QString path = write_file(db.dir(), "email,name\na@x.org,A\nb@x.org,B\n");
        const CsvSurveyResult read = CsvStream::survey(path, 5);
        QVERIFY(read.ok());
        if (now.isEmpty()) {
            QFile::remove(path);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The QFile goes out of scope at the end of this block, which flushes the new bytes
            // before the worker opens the path.
            file.write(now);
        }
        ImportWorker worker(*read.survey, ColumnMapping::preset(read.survey->headers), {});
        worker.set_chunk_bytes(4);
        const Run run = run_worker(worker, db.session());
        QVERIFY(!run.result);
        QVERIFY2(run.error.contains(error), qPrintable(run.error));
        QCOMPARE(SubscriberRepository(db.session()).count(), 0);
    }

    void no_email_column() {
        TestDatabase db;
        const Run run = import_text(db.session(), "who,what\na,b\n");
        QVERIFY(!run.result);
        // Without the "read: " prefix the message comes from the worker: the survey accepts such a
        // file, and the mapping is what fails.
        QCOMPARE(run.error, QStringLiteral("No email column mapped"));
    }

    // Calls run, which is given no session. Finding the address through the test's session shows
    // that the worker reached the same database and committed.
    void worker_opens_its_own_session() {
        TestDatabase db;
        CsvReadResult read = CsvReader::read_bytes("email\nown@x.org\n");
        ImportWorker worker(read.table->headers, read.table->rows, ColumnMapping::preset(read.table->headers), {});
        QSignalSpy finished(&worker, &ImportWorker::finished);
        worker.run();
        QCOMPARE(finished.size(), 1);
        QVERIFY(SubscriberRepository(db.session()).find_by_email("own@x.org"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestImportWorker)
#include "test_import_worker.moc"
