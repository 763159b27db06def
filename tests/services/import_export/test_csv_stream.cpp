/*
 * Compares what CsvStream reads from a file in pieces with known rows or with what
 * CsvReader::read_bytes makes of the same bytes. Fixtures go to a temporary folder, one new file
 * for each call of write(). A stream is opened and next() is called until it returns false;
 * error() then tells the end of the file from a failure. The survey tests use a single static call
 * instead, which counts the rows, keeps the first few and returns the encoding and dialect with
 * which a stream can be opened afterwards.
 */
#include "services/import_export/CsvReader.h"
#include "services/import_export/CsvStream.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevlon;

namespace {

QByteArray encoded(QStringConverter::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

struct Read {
    QStringList headers;
    std::vector<CsvRecord> rows;
    QString error;
    QString encoding;
};

// next() returns false both at the end and on a failure, so error() is read after the loop. Rows
// collected before a failure stay in the result beside the error text. A failed open returns
// early, with no headers.
Read stream_all(const QString& path, qsizetype chunk_bytes) {
    Read out;
    CsvStream stream(chunk_bytes);
    if (!stream.open(path)) {
        out.error = stream.error();
        return out;
    }
    out.headers = stream.headers();
    out.encoding = stream.encoding();
    CsvRecord record;
    while (stream.next(record))
        out.rows.push_back(record);
    out.error = stream.error();
    return out;
}

} // namespace

// The file is read a piece at a time: every piece boundary must give the same
// records as reading the whole text at once.
class TestCsvStream : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int files_ = 0;

    // qFatal ends the program here because QVERIFY returns without a value and cannot be used in a
    // function that returns a QString. The file is closed, and so flushed, when the function ends,
    // before a reader opens it.
    QString write(const QByteArray& bytes) {
        const QString path = dir_.filePath(QStringLiteral("f%1.csv").arg(++files_));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }

  private slots:
    // Each body is repeated until the file is several times the sniffing
    // sample, so that records, quoted line breaks and characters fall across
    // piece boundaries at every offset.
    void pieces_read_like_the_whole_text_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("utf16"); // "le" or "be": the text is written as UTF-16 with its mark
        QTest::newRow("quoted line breaks, doubled quotes, CR LF, blank lines")
            << QByteArray("email,note\r\n")
            << QByteArray("\r\na@x.org,\"one\r\ntwo \"\"q\"\"\"\r\n\r\n\r\nb@x.org,\"\"\"\"\r\nc@x.org,x\r\n") << "";
        QTest::newRow("multi-byte characters, no final line break")
            << QByteArray("email;name\n") << QByteArray("z@x.org;Zoë 日本 \xF0\x9F\x98\x80\ny@x.org;Åsa") << "";
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                                  "email,name\n")
                                    << QByteArray("a@x.org,Élodie\n") << "";
        QTest::newRow("UTF-16LE mark") << QByteArray("email,name\r\n") << QByteArray("k@x.org,\"Kåre\n日本\"\r\n")
                                       << "le";
        QTest::newRow("UTF-16BE mark") << QByteArray("email\tname\n") << QByteArray("k@x.org\tKåre 😀\n") << "be";
        QTest::newRow("Windows-1252") << QByteArray("email,name\n")
                                      << QByteArray("a@x.org,Ren\xE9 \x96 \x80\nb@x.org,\x93q\x94\n") << "";
        QTest::newRow("short and long rows, trailing delimiter, whitespace line")
            << QByteArray("email,name,tags\n") << QByteArray("a@x.org\n   \nb@x.org,B,t,extra\nc@x.org,C,\n") << "";
        QTest::newRow("CR line ends") << QByteArray("email,name\r") << QByteArray("a@x.org,\"A\rB\"\rb@x.org,C\r")
                                      << "";
        // A quote that ends a piece may close the field or be the first half of a doubled one,
        // which only the next character settles. The first name reads x" and the second is empty.
        QTest::newRow("quote right before a delimiter and at the end")
            << QByteArray("email,name\n") << QByteArray("\"a@x.org\",\"x\"\"\"\n\"b@x.org\",\"\"\n") << "";
    }

    void pieces_read_like_the_whole_text() {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, body);
        QFETCH(QString, utf16);
        QByteArray bytes = header;
        while (bytes.size() < 4 * CsvReader::SAMPLE_CHARACTERS)
            bytes += body;
        // Encoding comes after the repeats so that the file has a single mark, at its start.
        if (!utf16.isEmpty())
            bytes = encoded(utf16 == "le" ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                            QString::fromUtf8(bytes));
        const CsvReadResult whole = CsvReader::read_bytes(bytes);
        QVERIFY2(whole.ok(), qPrintable(whole.error));
        // Keeps the comparison from passing merely because both sides hold next to nothing.
        QVERIFY(whole.table->rows.size() > 100);
        const QString path = write(bytes);
        // Odd sizes cut through two-byte UTF-16 units, and sizes below 4 cut every four-byte
        // character.
        for (const qsizetype chunk : {1, 2, 3, 5, 4099, 1 << 20}) {
            const Read read = stream_all(path, chunk);
            const QByteArray at = "piece of " + QByteArray::number(chunk);
            QVERIFY2(read.error.isEmpty(), qPrintable(at + ": " + read.error.toUtf8()));
            QVERIFY2(read.headers == whole.table->headers, at.constData());
            QVERIFY2(read.rows.size() == whole.table->rows.size(), at.constData());
            for (std::size_t i = 0; i < read.rows.size(); ++i) {
                QCOMPARE(read.rows[i].cells, whole.table->rows[i].cells);
                QCOMPARE(read.rows[i].line, whole.table->rows[i].line);
            }
        }
    }

    void unterminated_quote_names_its_line_after_the_rows_before() {
        QByteArray bytes = "email,name\n";
        for (int i = 0; i < 1000; ++i)
            bytes += "a@x.org,\"A\nB\"\n\n";
        bytes += "b@x.org,\"Bob\nc@x.org,Cy\n";
        const QString path = write(bytes);
        for (const qsizetype chunk : {1, 4, 1 << 20}) {
            const Read read = stream_all(path, chunk);
            QCOMPARE(read.rows.size(), std::size_t(1000));
            QCOMPARE(read.error, QStringLiteral("Unterminated quoted field starting on line 3002"));
        }
    }

    void survey_counts_and_keeps_only_the_first_rows() {
        QByteArray bytes = "email,name\n";
        for (int i = 0; i < 1000; ++i)
            bytes += "m" + QByteArray::number(i) + "@x.org,\"N\n" + QByteArray::number(i) + "\"\n\n";
        const CsvSurveyResult result = CsvStream::survey(write(bytes), 3, 16);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.survey->row_count, qint64(1000));
        QCOMPARE(result.survey->first_rows.size(), std::size_t(3));
        QCOMPARE(result.survey->first_rows[2].cells, (QStringList{"m2@x.org", "N\n2"}));
        QCOMPARE(result.survey->first_rows[2].line, 8);
        QCOMPARE(result.survey->headers, (QStringList{"email", "name"}));
    }

    void survey_failures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing but blank lines") << QByteArray("\n\r\n\n") << "File is empty";
        QTest::newRow("unterminated quote")
            << QByteArray("email\na@x.org\n\"b@x.org\n") << "Unterminated quoted field starting on line 3";
    }

    void survey_failures() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const CsvSurveyResult result = CsvStream::survey(write(bytes), 5, 3);
        QVERIFY(!result.ok());
        QCOMPARE(result.error, error);
    }

    // The character set is chosen from the start; a later byte that is not
    // UTF-8 makes the survey read the file again in a set that fits.
    void survey_rereads_when_later_bytes_are_not_utf8() {
        QByteArray bytes = "email,name\n";
        while (bytes.size() < 2 * CsvStream::DETECTION_BYTES)
            bytes += "plain@x.org,Plain\n";
        // E9 followed by a space is not valid UTF-8, and it comes only after more than the
        // detection range of plain ASCII.
        bytes += "late@x.org,Ren\xE9 M\xFCller\n";
        const QString path = write(bytes);
        const CsvSurveyResult result = CsvStream::survey(path, 1, 4096);
        QVERIFY2(result.ok(), qPrintable(result.error));
        // More than one single-byte set fits these bytes, so this only rules out UTF-8; the
        // decoded name below proves that the choice was right.
        QVERIFY(result.survey->encoding != QStringLiteral("utf-8"));
        CsvStream stream;
        QVERIFY(stream.open(path, result.survey->encoding, result.survey->dialect));
        CsvRecord record;
        QString last;
        while (stream.next(record))
            last = record.cells.at(1);
        QCOMPARE(last, QString::fromUtf8("René Müller"));
    }
};

QTEST_GUILESS_MAIN(TestCsvStream)
#include "test_csv_stream.moc"
