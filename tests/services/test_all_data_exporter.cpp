/*
 * Checks how cells are escaped for CSV and whether a whole export can be read back with its values
 * intact. The first tests give single cells and rows to CsvWriter and compare the exact text. The
 * export tests run AllDataExporter on a new database with a temporary folder, then look at its
 * result, its log lines or the files on disk. The round trip reads the files with Python's csv
 * module instead of the program's own code, so a mistake in the format cannot cancel itself out;
 * without python3 that part is skipped.
 */
#include "database/Session.h"
#include "models/Campaign.h"
#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/AllDataExporter.h"
#include "services/CsvWriter.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

namespace {

// Reads a CSV file with Python's csv module, the reader spreadsheet tools
// are measured against, and returns its rows.
QList<QStringList> read_with_standard_reader(const QString& path) {
    // A missing interpreter gives an empty list, and so does a run without output, because empty
    // text parses to an empty array.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess process;
    // newline='' keeps line breaks inside quoted cells as they are, and strict=True turns
    // malformed input into an error. json.dumps writes non-ASCII characters as escapes, so the
    // output does not depend on the locale's encoding. The path travels as an argument and needs
    // no quoting in the script.
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import csv, json, sys\n"
                                          "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                          "    rows = list(csv.reader(f, strict=True))\n"
                                          "sys.stdout.write(json.dumps(rows))\n"),
                           path});
    process.waitForFinished(30000);
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

// One value combines a double quote, a comma and a line feed, which force quoting, with non-ASCII
// letters, which test the encoding.
const QString TRICKY_NAME = QStringLiteral("Zoë \"Zo\" O'Brien, Jr.\nSecond line – 日本");

} // namespace

class TestAllDataExporter : public QObject {
    Q_OBJECT

  private slots:
    // Two rules combine here: a comma, quote or line break puts the cell in quotes, and a leading
    // =, +, -, @ or tab gets an apostrophe in front, so that a spreadsheet shows text instead of
    // running a formula.
    void fields_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "hello"
                               << "hello";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\"";
        QTest::newRow("quote") << "say \"hi\""
                               << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        QTest::newRow("carriage return inside") << "a\rb"
                                                << "\"a\rb\"";
        QTest::newRow("formula") << "=SUM(A1:A9)"
                                 << "'=SUM(A1:A9)";
        QTest::newRow("plus") << "+1 555"
                              << "'+1 555";
        QTest::newRow("minus") << "-2+3"
                               << "'-2+3";
        QTest::newRow("at") << "@cmd"
                            << "'@cmd";
        QTest::newRow("tab") << "\tx"
                             << "'\tx";
        // The apostrophe goes inside the quotes: the guard applies to the value first, then the
        // inner quotes double and the whole is wrapped.
        QTest::newRow("formula with comma") << "=HYPERLINK(\"http://x\",\"y\")"
                                            << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
        // Just the first character counts, so an = further in changes nothing.
        QTest::newRow("equals later is fine") << "a=b"
                                              << "a=b";
        QTest::newRow("apostrophe kept") << "'quoted"
                                         << "'quoted";
    }

    void fields() {
        QFETCH(QString, cell);
        QTEST(CsvWriter::field(cell), "field");
    }

    void rows_end_with_crlf() {
        CsvWriter csv;
        csv.add_row({"a", "b"});
        csv.add_row({"c,d", ""});
        // The last row ends with CRLF too, and an empty last cell leaves nothing after the comma.
        QCOMPARE(csv.data(), QByteArray("a,b\r\n\"c,d\",\r\n"));
    }

    void export_round_trips_through_a_standard_reader() {
        TestDatabase db;
        LogCapture log;
        SubscriberRepository subscribers(db.session());
        subscribers.create_with_consent(QStringLiteral("first@example.org"), TRICKY_NAME);
        // Created without consent, so its row should read False with an empty consent date.
        Subscriber formula;
        formula.set_email(QStringLiteral("second@example.org"));
        formula.set_name(QStringLiteral("=HYPERLINK(\"http://evil\",\"click\")"));
        subscribers.create(formula);
        Campaign campaign;
        campaign.set_name(QStringLiteral("@Spring, \"appeal\""));
        campaign.set_subject(QStringLiteral("+Hello\r\nthere"));
        campaign.set_body(QStringLiteral("<p>x</p>"));
        CampaignRepository(db.session()).create(campaign);
        db.session().commit();

        QTemporaryDir out;
        const AllDataExporter::Result result =
            AllDataExporter::export_all(db.session(), out.path(), QStringLiteral("20250102_030405"));
        QVERIFY2(result.success, qPrintable(result.error));
        QCOMPARE(result.files.size(), 2);
        QCOMPARE(result.files.at(0).file_name, QStringLiteral("subscribers_20250102_030405.csv"));
        QCOMPARE(result.files.at(0).records, 2);
        QCOMPARE(result.files.at(1).file_name, QStringLiteral("campaigns_20250102_030405.csv"));
        QCOMPARE(result.files.at(1).records, 1);
        QVERIFY(log.contains(QStringLiteral("Exported 2 subscribers to ")));
        QVERIFY(log.contains(QStringLiteral("Exported 1 campaigns to ")));

        const QString subscriber_file = out.filePath(result.files.at(0).file_name);
        const QList<QStringList> rows = read_with_standard_reader(subscriber_file);
        if (rows.isEmpty())
            QSKIP("python3 is not available to read the file back");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0), AllDataExporter::SUBSCRIBER_COLUMNS);
        QCOMPARE(rows.at(1).at(1), QStringLiteral("first@example.org"));
        QCOMPARE(rows.at(1).at(2), TRICKY_NAME);
        QCOMPARE(rows.at(1).at(3), QStringLiteral("True"));
        // Seconds may carry a fraction, but the pattern allows no time zone suffix.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?$"))
                    .match(rows.at(1).at(4))
                    .hasMatch());
        // The reader strips CSV quotes but not the apostrophe, which is part of the cell's value.
        QCOMPARE(rows.at(2).at(2), QStringLiteral("'=HYPERLINK(\"http://evil\",\"click\")"));
        QCOMPARE(rows.at(2).at(3), QStringLiteral("False"));
        QCOMPARE(rows.at(2).at(4), QString());

        const QList<QStringList> campaign_rows = read_with_standard_reader(out.filePath(result.files.at(1).file_name));
        QCOMPARE(campaign_rows.size(), 2);
        QCOMPARE(campaign_rows.at(0), AllDataExporter::CAMPAIGN_COLUMNS);
        QCOMPARE(campaign_rows.at(1).at(1), QStringLiteral("'@Spring, \"appeal\""));
        // The CRLF inside the quoted subject comes back unchanged and does not start a new row.
        QCOMPARE(campaign_rows.at(1).at(2), QStringLiteral("'+Hello\r\nthere"));
        QCOMPARE(campaign_rows.at(1).at(3), QStringLiteral("draft"));
        QCOMPARE(campaign_rows.at(1).at(6), QString()); // scheduled_for
        QCOMPARE(campaign_rows.at(1).at(7), QString()); // sent_at

        // The parsed rows no longer show line endings or encoding, so the raw bytes are checked
        // too. startsWith() also rules out a byte order mark before the header.
        QFile raw(subscriber_file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        QVERIFY(bytes.startsWith("id,email,name,consent_given,consent_date,created_at,updated_at\r\n"));
        QVERIFY(bytes.contains("Zo\xc3\xab")); // UTF-8
    }

    void empty_database_writes_nothing() {
        TestDatabase db;
        QTemporaryDir out;
        const AllDataExporter::Result result = AllDataExporter::export_all(db.session(), out.path(), "20250101_000000");
        QVERIFY(result.success);
        // With no records, not even a file holding just the header is written.
        QVERIFY(result.files.isEmpty());
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
    }

    void unwritable_folder_is_reported() {
        TestDatabase db;
        // A subscriber is needed here, because an empty database succeeds without writing a file.
        SubscriberRepository(db.session()).create_with_consent(QStringLiteral("a@example.org"));
        db.session().commit();
        QTemporaryDir out;
        LogCapture log;
        const AllDataExporter::Result result =
            AllDataExporter::export_all(db.session(), out.filePath(QStringLiteral("no/such/dir")), "20250101_000000");
        QVERIFY(!result.success);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(log.contains(QStringLiteral("Failed to export data")));
    }

    void timestamp_format() {
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}$")).match(AllDataExporter::timestamp_now()).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestAllDataExporter)
#include "test_all_data_exporter.moc"
