/*
 * Runs exports and checks the written files by their bytes or through Python's csv module. The
 * worker tests fill a test database, describe the export in an ExportJob and pass it to
 * run_export, which returns the row count or the error text that the worker signalled. One of them
 * feeds the exported file back through the CSV reader and the import worker into a second database
 * and expects the same subscribers. The SubscriberExportService tests need no database, since the
 * service takes its records as a vector.
 */
#include "database/Session.h"
#include "repositories/SubscriberRepository.h"
#include "services/import_export/CsvReader.h"
#include "services/import_export/ExportWorker.h"
#include "services/import_export/ImportWorker.h"
#include "services/import_export/SubscriberExportService.h"
#include "services/segmentation/SegmentService.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"
#include "utils/DateTimeText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

namespace {

// Rows as Python's csv module reads the file (the reader other tools are
// measured against), decoded in the given encoding.
QList<QStringList> python_rows(const QString& path, const QString& encoding, const QString& delimiter = ",") {
    QProcess process;
    // With -c, sys.argv[0] is the switch itself, so path, encoding and delimiter are arguments 1
    // to 3. newline='' hands line breaks inside quotes to the csv module unchanged, and
    // strict=True turns malformed quoting into an exception. json.dumps escapes non-ASCII
    // characters, so the locale of the child process does not affect its output.
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import csv, json, sys\n"
                                  "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                                  "    rows = list(csv.reader(f, delimiter=sys.argv[3], strict=True))\n"
                                  "sys.stdout.write(json.dumps(rows))\n"),
                   path, encoding, delimiter});
    process.waitForFinished(30000);
    QList<QStringList> rows;
    // If Python raises, nothing reaches its standard output and the result is an empty list.
    for (const QJsonValue& row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The count stays -1 unless the worker emits finished, which keeps "no success reported" apart
// from a count of zero.
struct Outcome {
    int count = -1;
    QString error;
};

// The job is taken by value, so a test can change its own copy and run it again. The lambdas have
// no context object and run directly inside the emitting call. They write to a local variable, so
// the result depends on run_in emitting its signals before it returns.
Outcome run_export(Session& session, ExportJob job) {
    ExportWorker worker(std::move(job));
    Outcome out;
    QObject::connect(&worker, &ExportWorker::finished, [&](int n) { out.count = n; });
    QObject::connect(&worker, &ExportWorker::error, [&](const QString& e) { out.error = e; });
    worker.run_in(session);
    return out;
}

} // namespace

// The folder is shared by all tests of the class, so file names must not clash. Two tests use
// none.csv, and both expect that it is not created.
class TestExport : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Each subscriber brings its own difficulty: ann has commas in name and tags, -bob+tag has
    // values that start like formulas and neither consent nor a date, and cy has quotes, a line
    // break and a non-ASCII letter. Only ann and cy have consent. The tests index exported rows in
    // this order.
    void seed(Session& session) {
        SegmentFixture f(session);
        f.subscriber("ann@x.org", "Lee, Ann", "donor,volunteer", true,
                     QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC));
        f.subscriber("-bob+tag@x.org", "=HYPERLINK(\"http://evil\")", "@admin");
        f.subscriber("cy@x.org", "Zoë \"Z\" Ng\nline two", QString(), true,
                     QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC));
        session.commit();
    }

  private slots:
    void default_fields_read_back_by_python() {
        TestDatabase db;
        seed(db.session());
        ExportJob job;
        job.file_path = dir.filePath("default.csv");
        job.fields = {ExportField::EMAIL, ExportField::NAME, ExportField::TAGS, ExportField::CONSENT_STATUS,
                      ExportField::CONSENT_DATE};
        const Outcome out = run_export(db.session(), job);
        QCOMPARE(out.count, 3);
        const QByteArray bytes = file_bytes(job.file_path);
        QVERIFY(bytes.startsWith("email,name,tags,consent,consent_date\r\nann@x.org,\"Lee, Ann\""));
        const QList<QStringList> rows = python_rows(job.file_path, "utf-8");
        // The export's count of 3 leaves out the header, which Python returns as a fourth row.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1], (QStringList{"ann@x.org", "Lee, Ann", "donor,volunteer", "yes", "2024-02-03 04:05:06"}));
        // Formula-like names and tags stay text; the address is left alone.
        QCOMPARE(rows[2], (QStringList{"-bob+tag@x.org", "'=HYPERLINK(\"http://evil\")", "'@admin", "no", ""}));
        QCOMPARE(rows[3][1], QString::fromUtf8("Zoë \"Z\" Ng\nline two"));
    }

    void delimiters_and_encodings() {
        TestDatabase db;
        seed(db.session());
        ExportJob job;
        job.file_path = dir.filePath("tab.csv");
        job.fields = {ExportField::EMAIL, ExportField::NAME};
        job.delimiter = QLatin1Char('\t');
        job.encoding = ExportEncoding(ExportEncoding::UTF_8_BOM);
        QCOMPARE(run_export(db.session(), job).count, 3);
        const QByteArray tab = file_bytes(job.file_path);
        // The comma in "Lee, Ann" is not the delimiter here, so the name goes out without quotes.
        QVERIFY(tab.startsWith("\xEF\xBB\xBF"
                               "email\tname\r\nann@x.org\tLee, Ann\r\n"));
        QCOMPARE(python_rows(job.file_path, "utf-8-sig", "\t")[1], (QStringList{"ann@x.org", "Lee, Ann"}));

        job.file_path = dir.filePath("semicolon.csv");
        job.delimiter = QLatin1Char(';');
        job.encoding = ExportEncoding(ExportEncoding::WINDOWS_1252);
        job.filter = ExportFilter::CONSENTED;
        // The filter drops -bob+tag, so cy is at index 2 of this file, after the header and ann.
        QCOMPARE(run_export(db.session(), job).count, 2);
        const QByteArray cp = file_bytes(job.file_path);
        QVERIFY(cp.contains("ann@x.org;Lee, Ann\r\n"));
        QVERIFY(cp.contains("Zo\xEB"));
        QCOMPARE(python_rows(job.file_path, "cp1252", ";")[2][1], QString::fromUtf8("Zoë \"Z\" Ng\nline two"));
    }

    void unencodable_character_fails_and_keeps_the_old_file() {
        TestDatabase db;
        SegmentFixture f(db.session());
        f.subscriber("a@x.org", "Plain");
        f.subscriber("b@x.org", QString::fromUtf8("Łukasz"));
        db.session().commit();
        ExportJob job;
        job.file_path = dir.filePath("latin1.csv");
        {
            // The inner block closes this file before the export starts, so its bytes are on disk
            // by then.
            QFile old(job.file_path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the user's earlier file\n");
        }
        job.fields = {ExportField::EMAIL, ExportField::NAME};
        job.encoding = ExportEncoding(ExportEncoding::LATIN_1);
        const Outcome out = run_export(db.session(), job);
        QCOMPARE(out.count, -1);
        QCOMPARE(out.error, QStringLiteral("Row 2 (b@x.org) holds the character '%1' (U+0141), which Latin-1 "
                                           "(ISO-8859-1) cannot represent")
                                .arg(QChar(0x141)));
        QCOMPARE(file_bytes(job.file_path), QByteArray("the user's earlier file\n"));
    }

    void nothing_to_export_is_not_a_success() {
        TestDatabase db;
        // The only subscriber has consent, so the filter for those without it matches nobody.
        SegmentFixture(db.session()).subscriber("a@x.org", "A", QString(), true, utc_now().addDays(-1));
        db.session().commit();
        ExportJob job;
        job.file_path = dir.filePath("none.csv");
        job.fields = {ExportField::EMAIL};
        job.filter = ExportFilter::UNCONSENTED;
        const Outcome out = run_export(db.session(), job);
        QCOMPARE(out.count, -1);
        QCOMPARE(out.error, QStringLiteral("No subscribers match: nothing was exported"));
        QVERIFY(!QFile::exists(job.file_path));
        // The job names no segment, which is reported with its own message and not as an empty
        // match.
        job.filter = ExportFilter::SEGMENT;
        QCOMPARE(run_export(db.session(), job).error, QStringLiteral("No segment selected"));
    }

    void segment_rows_are_current_matches() {
        TestDatabase db;
        seed(db.session());
        SegmentCreateRequest request;
        request.name = "Donors";
        request.rules = {{{"field", "tags"}, {"operator", "contains"}, {"value", "donor"}}};
        SegmentService segments(db.session());
        const qint64 id = *segments.create(request).id();
        QCOMPARE(segments.count_members(id), 1);
        // This subscriber is added after the count of 1 was taken. The export must still return 2
        // rows, so it has to apply the rule anew and not rely on members found earlier.
        SegmentFixture(db.session()).subscriber("dee@x.org", "Dee", "donor");
        db.session().commit();
        ExportJob job;
        job.file_path = dir.filePath("segment.csv");
        job.fields = {ExportField::EMAIL};
        job.filter = ExportFilter::SEGMENT;
        job.segment_id = id;
        job.include_header = false;
        QCOMPARE(run_export(db.session(), job).count, 2);
        QCOMPARE(file_bytes(job.file_path), QByteArray("ann@x.org\r\ndee@x.org\r\n"));
    }

    void export_reimports_to_the_same_subscribers() {
        QString path = dir.filePath("roundtrip.csv");
        // The tuple holds no consent date; that is compared separately for ann at the end.
        std::vector<std::tuple<QString, QString, QString, bool>> before;
        {
            TestDatabase db;
            seed(db.session());
            ExportJob job;
            job.file_path = path;
            job.fields = all_export_fields();
            QCOMPARE(run_export(db.session(), job).count, 3);
            for (const Subscriber& s : SubscriberRepository(db.session()).get_all())
                before.emplace_back(s.email(), s.name(), s.tags(), s.has_consent());
        }
        TestDatabase fresh;
        CsvReadResult read = CsvReader::read_file(path);
        QVERIFY2(read.ok(), qPrintable(read.error));
        // The assume-consent flag must not consent anyone the file says no for.
        ImportWorker worker(read.table->headers, read.table->rows, ColumnMapping::preset(read.table->headers),
                            {true, false});
        // A spy records only what is emitted after its creation, so both must exist before run_in
        // is called.
        QSignalSpy finished(&worker, &ImportWorker::finished);
        QSignalSpy failed(&worker, &ImportWorker::error);
        worker.run_in(fresh.session());
        QVERIFY2(finished.size() == 1, qPrintable(failed.isEmpty() ? QString() : failed[0][0].toString()));
        std::vector<std::tuple<QString, QString, QString, bool>> after;
        for (const Subscriber& s : SubscriberRepository(fresh.session()).get_all())
            after.emplace_back(s.email(), s.name(), s.tags(), s.has_consent());
        // Equality also shows that the apostrophe which the export puts before =HYPERLINK and
        // @admin is taken off again on import.
        QCOMPARE(after, before);
        QCOMPARE(*SubscriberRepository(fresh.session()).find_by_email("ann@x.org")->consent_date(),
                 QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC));
    }

    void service_writes_fixed_columns() {
        SubscriberExportService service;
        const QString path = dir.filePath("service.csv");
        std::vector<SubscriberRecord> records{
            {"a@x.org", "Ann", {"x", "y"}, true, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC)},
            {"b@x.org", "+cmd", {}, false, std::nullopt}};
        const ExportResult result = service.export_to_csv(records, path);
        QVERIFY(result.success);
        QCOMPARE(result.record_count, 2);
        const QList<QStringList> rows = python_rows(path, "utf-8-sig");
        QCOMPARE(rows[0], SubscriberExportService::CSV_HEADERS);
        // The service has its own format: tags are joined with a comma and a space and consent is
        // a capitalised Yes or No, where the worker writes "donor,volunteer" and "yes". A missing
        // date gives an empty cell.
        QCOMPARE(rows[1], (QStringList{"a@x.org", "Ann", "x, y", "Yes", "2025-01-02 03:04:05"}));
        QCOMPARE(rows[2], (QStringList{"b@x.org", "'+cmd", "", "No", ""}));

        // The parent folders do not exist, so the target cannot be opened and the error text
        // starts with the file error prefix.
        const ExportResult refused = service.export_to_csv(records, dir.filePath("no/such/folder/x.csv"));
        QVERIFY(!refused.success);
        QVERIFY(refused.error_message.startsWith("File error: "));
        QCOMPARE(SubscriberExportService::generate_default_filename("list"),
                 QStringLiteral("list_%1.csv").arg(QDate::currentDate().toString("yyyy-MM-dd")));
    }

    void stored_times_are_shown_to_the_second_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // The fraction is cut off, not rounded: 05.678 gives 05, where rounding would give 06.
        QTest::newRow("stored form") << "2024-01-02 03:04:05.678000"
                                     << "2024-01-02 03:04:05";
        QTest::newRow("no fraction") << "2024-01-02 03:04:05"
                                     << "2024-01-02 03:04:05";
        QTest::newRow("ISO form goes through the parser") << "2024-01-02T03:04:05"
                                                          << "2024-01-02 03:04:05";
        QTest::newRow("none") << ""
                              << "";
    }

    void stored_times_are_shown_to_the_second() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(ExportWorker::stored_date_text(stored), shown);
    }

    void service_writes_only_the_chosen_columns() {
        SubscriberExportService service;
        const QString path = dir.filePath("columns.csv");
        const std::vector<SubscriberRecord> records{
            {"a@x.org", "Ann", {"x"}, true, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC)}};
        // Columns come out in the service's own order, email before consent_date, although the
        // list names them the other way round. The header is switched off, so Python finds a
        // single row.
        QVERIFY(service.export_to_csv(records, path, 0, {"consent_date", "email"}, false).success);
        QCOMPARE(python_rows(path, "utf-8-sig"), (QList<QStringList>{{"a@x.org", "2025-01-02 03:04:05"}}));
        // An empty column list is refused, and no file may appear at the target path.
        const ExportResult none = service.export_to_csv(records, dir.filePath("none.csv"), 0, {}, true);
        QVERIFY(!none.success);
        QCOMPARE(none.error_message, QStringLiteral("No columns selected"));
        QVERIFY(!QFile::exists(dir.filePath("none.csv")));
    }
};

QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"
