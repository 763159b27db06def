/*
 * Checks CsvImportService on small files that each test writes into a temporary directory. The
 * tests follow the steps of an import preview: the file check, then encoding, delimiter and header
 * detection, then the file information that joins these, and at last the preview rows. Most are
 * tables, where a _data method lists the cases and the method of the same name runs once for each
 * row. Failures are expected as messages, not as exceptions.
 */
#include "services/import_export/CsvImportService.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevlon;

namespace {

// The encoder writes no byte order mark by default, so FF FE is put in front by hand. The length 2
// is given as these bytes are data, not text.
QByteArray utf16le_with_bom(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
}

// A preview row is a list of pairs, not a map, so repeated column names show up here as often as
// they occur and in column order.
QStringList keys_of(const CsvPreviewRow& row) {
    QStringList keys;
    for (const auto& [key, cell] : row)
        keys << key;
    return keys;
}

QStringList cells_of(const CsvPreviewRow& row) {
    QStringList cells;
    for (const auto& [key, cell] : row)
        cells << cell;
    return cells;
}

} // namespace

class TestCsvImportService : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    CsvImportService service_;

    // Writing the same name again replaces the old content, so table rows can share one file name.
    // The file is closed when the method returns, which also flushes it, and only then does the
    // service open the path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        // QVERIFY cannot be used in a method that returns a value, so a fixture that cannot be
        // written ends the whole program.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

  private slots:
    void validate_file_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // A negative size is a code: -1 keeps the file as written and -2 makes a directory of that
        // name. From 0 up the file is resized to that many bytes.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "" << QByteArray() << qint64(-1) << "File not found";
        QTest::newRow("directory") << "folder.csv" << QByteArray() << qint64(-2) << "Path is not a file";
        QTest::newRow("wrong extension") << "list.txt" << QByteArray("email\n") << qint64(-1)
                                         << "File must have .csv extension";
        QTest::newRow("empty") << "empty.csv" << QByteArray() << qint64(-1) << "File is empty";
        // The maximum itself is still allowed: one byte more is refused, while the next row has
        // exactly the maximum and passes.
        QTest::newRow("one byte over the maximum")
            << "big.csv" << QByteArray() << CsvImportService::MAX_FILE_SIZE + 1 << "File exceeds maximum size of 50MB";
        QTest::newRow("at the maximum, upper-case extension")
            << "max.CSV" << QByteArray() << CsvImportService::MAX_FILE_SIZE << "";
    }

    void validate_file() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        // An empty name stands for the missing file: nowhere.csv is never written.
        QString path = dir_.filePath(name.isEmpty() ? QStringLiteral("nowhere.csv") : name);
        if (size == -2) {
            QVERIFY(QDir(dir_.path()).mkpath(name));
        } else if (!name.isEmpty()) {
            path = write(name, bytes);
            // Resizing makes a file of 50 MB without the test having to build that content in
            // memory.
            if (size >= 0)
                QVERIFY(QFile::resize(path, size));
        }
        const CsvImportService::FileCheck check = service_.validate_file(path);
        QCOMPARE(check.message, message);
        // The message alone decides: a check is valid exactly when it has no message.
        QCOMPARE(check.valid, message.isEmpty());
    }

    void detect_encoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("confident");
        QTest::newRow("ascii") << QByteArray("email\na@x.org\n") << "utf-8" << true;
        QTest::newRow("UTF-8 without a mark") << QByteArray("name\nZo\xC3\xAB\n") << "utf-8" << true;
        // The literal is split after \xBF because a hex escape takes every hex digit that follows,
        // and the "e" of email is one.
        QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF"
                                                         "email\n")
                                           << "utf-8-sig" << true;
        QTest::newRow("UTF-16LE with a mark") << utf16le_with_bom("email\n") << "utf-16" << true;
        // The text contains zero bytes, so its length of 6 must be given; without it the array
        // would end at the first zero.
        QTest::newRow("UTF-16BE with a mark") << QByteArray("\xFE\xFF\0e\0m", 6) << "utf-16" << true;
        // The bytes 96, 93 and 94 are a dash and quotes in Windows-1252 but control codes in
        // Latin-1, and E9 followed by a blank is not valid UTF-8. Without a mark this stays a
        // guess, hence not confident.
        QTest::newRow("Windows-1252 punctuation")
            << QByteArray("email;name\na@x.org;Ren\xE9 \x96 \x93quoted\x94\n") << "windows-1252" << false;
    }

    void detect_encoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(bool, confident);
        const std::optional<EncodingDetectionResult> result = service_.detect_encoding(write("enc.csv", bytes));
        QVERIFY(result);
        QCOMPARE(result->encoding, encoding);
        QCOMPARE(result->is_confident(), confident);
    }

    void detect_encoding_of_a_missing_file_fails() {
        QString error;
        // The reason comes back through the optional pointer, while the empty result alone marks
        // the failure.
        QVERIFY(!service_.detect_encoding(dir_.filePath("gone.csv"), &error));
        QVERIFY2(error.startsWith("Cannot read file: "), qPrintable(error));
    }

    void detect_delimiter_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("comma") << QByteArray("email,name\na@x.org,Ann\n") << "utf-8"
                               << ",";
        // Each of the three lines has two semicolons, while the only comma stands inside a name on
        // the second line.
        QTest::newRow("semicolon beats a comma inside names")
            << QByteArray("email;name;tags\na@x.org;Lee, Ann;x\nb@x.org;Bo;y\n") << "utf-8"
            << ";";
        QTest::newRow("tab") << QByteArray("email\tname\na@x.org\tAnn\n") << "utf-8"
                             << "\t";
        QTest::newRow("pipe") << QByteArray("email|name\na@x.org|Ann\n") << "utf-8"
                              << "|";
        // The first line has four commas and one semicolon, but the other four lines have a
        // semicolon and no comma. The same count on each line beats the higher count on one.
        QTest::newRow("consistent count wins over a larger varying one")
            << QByteArray("a;b,c,d,e,f\nx;y\nx;y\nx;y\nx;y\n") << "utf-8"
            << ";";
        // The two semicolons stand on line six, past the sample, so no candidate is seen and the
        // comma is the fallback.
        QTest::newRow("only the first five lines count") << QByteArray("a\nb\nc\nd\ne\nf;g;h\n") << "utf-8"
                                                         << ",";
        QTest::newRow("UTF-16 text") << utf16le_with_bom("email;name\r\na@x.org;Ann\r\n") << "utf-16"
                                     << ";";
        QTest::newRow("no candidate: comma") << QByteArray("email\na@x.org\n") << "utf-8"
                                             << ",";
        QTest::newRow("empty file: comma") << QByteArray() << "utf-8"
                                           << ",";
    }

    void detect_delimiter() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, delimiter);
        const std::optional<QChar> found = service_.detect_delimiter(write("delim.csv", bytes), encoding);
        // Even an empty file gives a delimiter, since the comma is the fallback; no value would
        // mean that the file could not be read.
        QVERIFY(found);
        QCOMPARE(QString(*found), delimiter);
    }

    void detect_header_data() {
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<bool>("header");
        using Rows = QList<QStringList>;
        // A single row has nothing to be compared with, so it counts as data even though it holds
        // header words.
        QTest::newRow("one row") << Rows{{"email", "name"}} << false;
        QTest::newRow("fewer numbers than the next row") << Rows{{"a", "b"}, {"1", "2,000.5"}} << true;
        QTest::newRow("a header word") << Rows{{"Subscriber Email"}, {"a@x.org"}} << true;
        // Header words are looked for anywhere inside a cell, so "valid" matches through its "id".
        QTest::newRow("'id' inside a word counts") << Rows{{"valid"}, {"x"}} << true;
        QTest::newRow("distinct cells") << Rows{{"foo", "bar"}, {"a", "b"}} << true;
        // No rule applies: neither row has numbers, the first has no header word, and its two
        // cells are the same.
        QTest::newRow("repeated cells, no header word") << Rows{{"a@x.org", "a@x.org"}, {"b@x.org", "b"}} << false;
        QTest::newRow("numbers in both rows") << Rows{{"1", "1"}, {"2", "2"}} << false;
    }

    void detect_header() {
        QFETCH(QList<QStringList>, rows);
        QFETCH(bool, header);
        QCOMPARE(CsvImportService::detect_header(std::vector<QStringList>(rows.begin(), rows.end())), header);
    }

    void file_info_of_a_legacy_semicolon_file() {
        QByteArray bytes("Email;Name;Tags\r\n");
        // Bytes such as E7 and FC stand for accented letters in a single-byte encoding and are not
        // valid UTF-8 here. With the header line the file has 41 records.
        for (int i = 0; i < 40; ++i)
            bytes += QByteArray("p") + QByteArray::number(i) + "@x.org;Fran\xE7ois M\xFCller \x93" +
                     QByteArray::number(i) + "\x94;a\r\n";
        const QString path = write("legacy.csv", bytes);
        QString error;
        const std::optional<CsvFileInfo> info = service_.get_file_info(path, {}, {}, &error);
        QVERIFY2(info, qPrintable(error));
        QCOMPARE(info->size_bytes, qint64(bytes.size()));
        // Not UTF-8: a guess, never a certainty.
        QVERIFY2(!info->encoding.startsWith("utf"), qPrintable(info->encoding));
        // The exact name of the encoding is left open, as several single-byte encodings fit such
        // bytes almost equally well.
        QVERIFY(info->encoding_confidence < 1.0);
        QCOMPARE(info->delimiter, QLatin1Char(';'));
        QVERIFY(info->has_header);
        QCOMPARE(info->column_count, 3);
        QCOMPARE(info->columns, (QStringList{"Email", "Name", "Tags"}));
        // Estimated from the sample rows' size in UTF-8 (the accents and
        // quotes take more bytes there than in the file): near the 41 records.
        QVERIFY2(info->estimated_row_count >= 30 && info->estimated_row_count <= 46,
                 qPrintable(QString::number(info->estimated_row_count)));
        QVERIFY(!info->is_large());
        const CsvPreviewResult preview = service_.get_preview(path);
        QVERIFY(preview.success());
        // Preview rows leave out the header, so row 1 is the one written with i = 1. The right
        // accents and curly quotes show that the guessed encoding was used to decode the text.
        QCOMPARE(preview.preview_rows.at(1).at(1).second, QString::fromUtf8("François Müller “1”"));
    }

    void file_info_failures_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << qint64(-1) << QStringLiteral("File not found: %1").arg(dir_.filePath("gone.csv"));
        // Half a megabyte, 1048576 / 2 bytes, on top of the 50 MB maximum gives the 50.5MB in the
        // message.
        QTest::newRow("too large") << CsvImportService::MAX_FILE_SIZE + 1048576 / 2
                                   << "File size (50.5MB) exceeds maximum (50MB)";
    }

    void file_info_failures() {
        QFETCH(qint64, size);
        QFETCH(QString, error);
        QString path = dir_.filePath("gone.csv");
        // Only a size from 0 up creates a file; with -1 the path keeps pointing at gone.csv, which
        // is never written.
        if (size >= 0) {
            path = write("huge.csv", "email\n");
            QVERIFY(QFile::resize(path, size));
        }
        QString reason;
        QVERIFY(!service_.get_file_info(path, {}, {}, &reason));
        QCOMPARE(reason, error);
        // The preview reports the same reason instead of failing.
        const CsvPreviewResult preview = service_.get_preview(path);
        QVERIFY(!preview.success());
        QCOMPARE(*preview.error_message, error);
        // A failed preview still carries a file_info, filled with placeholder values, so callers
        // must check success() before they use it.
        QCOMPARE(preview.file_info.encoding, QStringLiteral("unknown"));
        QCOMPARE(preview.file_info.size_bytes, qint64(0));
        QVERIFY(preview.preview_rows.isEmpty());
    }

    void preview_data() {
        QTest::addColumn<QByteArray>("bytes");
        // A QVariant because there are three states: true, false, and an invalid one that leaves
        // the header to detection.
        QTest::addColumn<QVariant>("has_header");
        QTest::addColumn<int>("row_count");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("first_keys");
        QTest::addColumn<QStringList>("first_cells");
        // The line break inside the quotes belongs to the cell, so the four text lines make one
        // header and two rows. The mark must not end up in the first column name.
        QTest::newRow("header, quoted line break, UTF-8 mark")
            << QByteArray("\xEF\xBB\xBF"
                          "email,note\na@x.org,\"two\nlines\"\nb@x.org,x\n")
            << QVariant() << 10 << QStringList{"email", "note"} << 2 << QStringList{"email", "note"}
            << QStringList{"a@x.org", "two\nlines"};
        QTest::newRow("duplicate headers stay apart")
            << QByteArray("email,name,name\na@x.org,Ann,Lee\n") << QVariant() << 10
            << QStringList{"email", "name", "name"} << 1 << QStringList{"email", "name", "name"}
            << QStringList{"a@x.org", "Ann", "Lee"};
        // The repeated address keeps the first line from being taken for a header, so it is data
        // and the columns get numbers.
        QTest::newRow("no header: numbered columns, long row keyed by position")
            << QByteArray("a@x.org,a@x.org\nb@x.org,b,extra\n") << QVariant() << 10
            << QStringList{"Column 1", "Column 2"} << 2 << QStringList{"Column 1", "Column 2"}
            << QStringList{"a@x.org", "a@x.org"};
        // Detection would take "email" for a header word. Forced off, that line becomes the first
        // of two data rows.
        QTest::newRow("header forced off")
            << QByteArray("email;name\na@x.org;Ann\n") << QVariant(false) << 10 << QStringList{"Column 1", "Column 2"}
            << 2 << QStringList{"Column 1", "Column 2"} << QStringList{"email", "name"};
        // Three data rows with a limit of 2 give two; the header does not count towards the limit.
        QTest::newRow("row count limits the rows")
            << QByteArray("email\na@x.org\nb@x.org\nc@x.org\n") << QVariant() << 2 << QStringList{"email"} << 2
            << QStringList{"email"} << QStringList{"a@x.org"};
    }

    void preview() {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, has_header);
        QFETCH(int, row_count);
        QFETCH(QStringList, headers);
        QFETCH(int, rows);
        QFETCH(QStringList, first_keys);
        QFETCH(QStringList, first_cells);
        // An empty optional, not false, is what asks the service to detect the header.
        const std::optional<bool> header =
            has_header.isValid() ? std::optional<bool>(has_header.toBool()) : std::nullopt;
        const CsvPreviewResult result = service_.get_preview(write("preview.csv", bytes), {}, {}, header, row_count);
        QVERIFY2(result.success(), qPrintable(result.error_message.value_or(QString())));
        QCOMPARE(result.headers, headers);
        // The number of rows is compared before front() is called, as front() must not be used on
        // an empty list.
        QCOMPARE(int(result.preview_rows.size()), rows);
        QCOMPARE(keys_of(result.preview_rows.front()), first_keys);
        QCOMPARE(cells_of(result.preview_rows.front()), first_cells);
    }

    // The first row sets two columns, but the second has three cells. The extra cell is kept under
    // "Column 3", named by its position, instead of being dropped.
    void preview_of_extra_cells_uses_their_position() {
        const CsvPreviewResult result =
            service_.get_preview(write("extra.csv", "a@x.org,a@x.org\nb@x.org,b,extra\n"), {}, {}, false);
        QVERIFY(result.success());
        QCOMPARE(keys_of(result.preview_rows.at(1)), (QStringList{"Column 1", "Column 2", "Column 3"}));
    }

    // The file has four bytes but holds only line breaks, so it passes as non-empty by size and is
    // found empty once its rows are read.
    void preview_of_a_file_without_rows_is_empty() {
        const CsvPreviewResult result = service_.get_preview(write("blank.csv", "\n\r\n\n"));
        QCOMPARE(result.error_message, std::optional<QString>(QStringLiteral("File is empty")));
    }

    void large_file_is_sampled_from_its_start() {
        // Larger than the part read for the sample; a quoted cell crossing
        // that boundary does not cut the sample short.
        QByteArray bytes("email,note\n");
        // Each line has 56 bytes, so 3 MB make about 56,000 lines, far more than the preview
        // shows.
        while (bytes.size() < 3 * 1048576)
            bytes += "someone.with.a.long.address@example.org,plain note text\n";
        // No cell here contains a line break, so counting line breaks gives the true number of
        // records, header included.
        const qint64 lines = bytes.count('\n');
        const QString path = write("large.csv", bytes);
        const CsvPreviewResult result = service_.get_preview(path);
        QVERIFY(result.success());
        QCOMPARE(result.preview_rows.size(), 10);
        // The row count is worked out from a sample, so it is only an estimate and may be up to 5%
        // off.
        const double ratio = double(result.file_info.estimated_row_count) / double(lines);
        QVERIFY2(ratio > 0.95 && ratio < 1.05, qPrintable(QString::number(ratio)));

        QByteArray long_first(QByteArray("email,note\na@x.org,\"") + QByteArray(1100000, 'x') + "\"\nb@x.org,y\n");
        const CsvPreviewResult crossing =
            service_.get_preview(write("crossing.csv", long_first), QStringLiteral("utf-8"), QLatin1Char(','), true);
        QVERIFY(crossing.success());
        QCOMPARE(crossing.preview_rows.size(), 2);
        QCOMPARE(crossing.preview_rows.at(1).at(0).second, QStringLiteral("b@x.org"));
    }

    // An encoding named by the caller is not replaced by a detected one when it is unknown; the
    // preview fails and repeats the name in its message.
    void unknown_encoding_is_a_failure() {
        const CsvPreviewResult result =
            service_.get_preview(write("any.csv", "email\na@x.org\n"), QStringLiteral("no-such-charset"));
        QCOMPARE(result.error_message, std::optional<QString>(QStringLiteral("Unknown encoding: no-such-charset")));
    }
};

QTEST_GUILESS_MAIN(TestCsvImportService)
#include "test_csv_import_service.moc"
