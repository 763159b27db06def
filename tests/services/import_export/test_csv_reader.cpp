/*
 * Feeds short byte strings to the CSV reader, the column mapping and the character set decoder and
 * compares the results with values written out by hand, so no case needs a file on disk. Each
 * `_data` function fills a table, and the test of the same name runs once per row of it. The
 * reader cases go from raw bytes to headers and records, the mapping cases from header text to
 * subscriber fields, and the last test calls the decoder directly. A read gives either a table or
 * an error text, so ok() is checked before either is used.
 */
#include "services/import_export/ColumnMapping.h"
#include "services/import_export/CsvReader.h"
#include "services/import_export/TextCharset.h"

#include <QStringEncoder>
#include <QtTest>

using namespace brevlon;

namespace {

// QStringEncoder writes no mark unless it is asked to, so the bytes FF FE are put in front by
// hand.
QByteArray utf16le_with_bom(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
}

} // namespace

class TestCsvReader : public QObject {
    Q_OBJECT

  private slots:
    void dialects_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("first_row");
        QTest::addColumn<int>("rows");

        QTest::newRow("comma, CR LF") << QByteArray("email,name\r\na@x.org,Ann\r\nb@x.org,Bob\r\n")
                                      << QStringList{"email", "name"} << QStringList{"a@x.org", "Ann"} << 2;
        // The literal is cut after the mark because a hex escape takes in all hex digits that
        // follow it: \xBF and the E of Email would read as one oversized escape.
        QTest::newRow("semicolon, UTF-8 BOM") << QByteArray("\xEF\xBB\xBF"
                                                            "Email;Name\nz@x.org;Zoë\n")
                                              << QStringList{"Email", "Name"} << QStringList{"z@x.org", "Zoë"} << 1;
        QTest::newRow("tab") << QByteArray("email\tname\na@x.org\tAnn, Lee\n") << QStringList{"email", "name"}
                             << QStringList{"a@x.org", "Ann, Lee"} << 1;
        // Semicolons separate fields on all three lines, while commas occur only inside the quotes
        // of the two data rows, so the comma in "Smith, Ann" must neither win nor split the field.
        QTest::newRow("quoted delimiter decides over a comma in a name")
            << QByteArray("\"email\";\"name\"\n\"a@x.org\";\"Smith, Ann\"\n\"b@x.org\";\"Lee, Bo\"\n")
            << QStringList{"email", "name"} << QStringList{"a@x.org", "Smith, Ann"} << 2;
        // Of the three quotes that end the note, the first two stand for one literal quote and the
        // third closes the field. Blank lines give no rows, hence the count of 2.
        QTest::newRow("quoted line break, doubled quote, blank lines")
            << QByteArray("email,note\n\na@x.org,\"line one\nsaid \"\"hi\"\"\"\n\n\nb@x.org,plain\n")
            << QStringList{"email", "note"} << QStringList{"a@x.org", "line one\nsaid \"hi\""} << 2;
        QTest::newRow("apostrophe does not switch the quote character")
            << QByteArray("email,name\na@x.org,O'Brien\nb@x.org,'t Hooft\n") << QStringList{"email", "name"}
            << QStringList{"a@x.org", "O'Brien"} << 2;
        QTest::newRow("single quotes when every field uses them")
            << QByteArray("'email','name'\n'a@x.org','Lee, Bo'\n") << QStringList{"email", "name"}
            << QStringList{"a@x.org", "Lee, Bo"} << 1;
        QTest::newRow("one column of bare addresses")
            << QByteArray("email\na@x.org\nb@x.org\n") << QStringList{"email"} << QStringList{"a@x.org"} << 2;
        QTest::newRow("short row padded, long row cut")
            << QByteArray("email,name,tags\na@x.org\nb@x.org,B,t,extra,more\n") << QStringList{"email", "name", "tags"}
            << QStringList{"a@x.org", "", ""} << 2;
        // Bytes 96 and 80 are the en dash and the euro sign in Windows-1252 but control codes in
        // ISO-8859-1, so they tell the two apart.
        QTest::newRow("Windows-1252 punctuation and accents")
            << QByteArray("email,name\na@x.org,Ren\xE9 \x96 \x80\n") << QStringList{"email", "name"}
            << QStringList{"a@x.org", QString::fromUtf8("René – €")} << 1;
        // Bytes 93 and 94 are curly quotes in Windows-1252. The literal is broken before 1 and 2
        // because those digits would otherwise extend the escape \x93.
        QTest::newRow("Windows quotes the detector takes for an ISO page")
            << QByteArray("email;name\na@x.org;Fran\xE7ois M\xFCller \x93"
                          "1\x94\nb@x.org;Fran\xE7ois M\xFCller \x93"
                          "2\x94\n")
            << QStringList{"email", "name"} << QStringList{"a@x.org", QString::fromUtf8("François Müller “1”")} << 2;
        QTest::newRow("Latin-1 accents") << QByteArray("email;name\nb@x.org;J\xF6rg M\xFCller\n")
                                         << QStringList{"email", "name"}
                                         << QStringList{"b@x.org", QString::fromUtf8("Jörg Müller")} << 1;
        QTest::newRow("UTF-16LE with BOM")
            << utf16le_with_bom(QString::fromUtf8("email,name\r\nk@x.org,Kåre 日本\r\n"))
            << QStringList{"email", "name"} << QStringList{"k@x.org", QString::fromUtf8("Kåre 日本")} << 1;
    }

    void dialects() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, first_row);
        QFETCH(int, rows);
        const CsvReadResult result = CsvReader::read_bytes(bytes);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(result.table->headers, headers);
        QCOMPARE(int(result.table->rows.size()), rows);
        if (rows > 0)
            QCOMPARE(result.table->rows.front().cells, first_row);
    }

    void records_keep_their_source_line() {
        const CsvReadResult result =
            CsvReader::read_bytes("email,note\n\n\na@x.org,\"two\nlines\"\nb@x.org,x\r\n\r\nc@x.org,y\n");
        QVERIFY(result.ok());
        QList<int> lines;
        for (const CsvRecord& r : result.table->rows)
            lines << r.line;
        QCOMPARE(lines, (QList<int>{4, 6, 8}));
    }

    void failures_name_the_reason_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("unterminated quote names its line")
            << QByteArray("email,name\na@x.org,Ann\n\nb@x.org,\"Bob\nc@x.org,Cy\n")
            << "Unterminated quoted field starting on line 4";
        // Over the four lines the comma occurs 1, 2, 0, 0 times, the semicolon 1, 1, 3, 0 and the
        // tab 0, 1, 0, 2. The semicolon comes closest, with the same count on two of four lines,
        // which is not most of them.
        QTest::newRow("no consistent delimiter")
            << QByteArray("email,name;x\na@x.org;b\tc,d,e\nq;w;e;r\nz\tz\tz\n")
            << "Could not determine the delimiter: no comma, semicolon or tab occurs the same number of times on "
               "most lines";
        QTest::newRow("nothing but blank lines") << QByteArray("\n\n\r\n") << "File is empty";
    }

    void failures_name_the_reason() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const CsvReadResult result = CsvReader::read_bytes(bytes);
        QVERIFY(!result.ok());
        QCOMPARE(result.error, error);
    }

    void duplicate_and_blank_headers_stay_apart() {
        const CsvReadResult result = CsvReader::read_bytes("Email,,Email Address,\na@x.org,one,b@x.org,two\n");
        QVERIFY(result.ok());
        const ColumnMapping mapping = ColumnMapping::preset(result.table->headers);
        QCOMPARE(mapping.columns().size(), std::size_t(2));
        // The later email column is the one used.
        QCOMPARE(mapping.column_for(SubscriberField::EMAIL)->index, 2);
        QCOMPARE(result.table->rows.front().cells, (QStringList{"a@x.org", "one", "b@x.org", "two"}));
    }

    void preset_mapping_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("field");
        // Case and outer spaces do not matter, but the wording does: "E-mail" is skipped although
        // "Email Address" is known, and consent_given maps to the status while consent_date maps
        // to the date.
        const QList<std::pair<const char*, const char*>> cases{{"Email Address", "email"},
                                                               {" EMAIL ", "email"},
                                                               {"E-mail", "skip"},
                                                               {"First Name", "first_name"},
                                                               {"lname", "last_name"},
                                                               {"TAGS", "tags"},
                                                               {"Groups", "tags"},
                                                               {"OPTIN_TIME", "consent"},
                                                               {"consent_given", "consent"},
                                                               {"Consent Status", "consent"},
                                                               {"consent_date", "consent_date"},
                                                               {"Opt-in Date", "consent_date"},
                                                               {"UNSUB_TIME", "skip"}};
        for (const auto& [header, field] : cases)
            QTest::newRow(header) << QString::fromUtf8(header) << QString::fromUtf8(field);
    }

    void preset_mapping() {
        QFETCH(QString, header);
        QFETCH(QString, field);
        QCOMPARE(subscriber_field_value(ColumnMapping::preset({header}).field_of(0)), field);
    }

    void charset_order() {
        QCOMPARE(TextCharset::decode("plain ascii").encoding, QStringLiteral("utf-8"));
        QCOMPARE(TextCharset::decode("\xEF\xBB\xBFx").encoding, QStringLiteral("utf-8-sig"));
        // The length 4 is given because the last byte is zero and would otherwise end the text
        // early.
        QCOMPARE(TextCharset::decode(QByteArray("\xFF\xFEx\0", 4)).encoding, QStringLiteral("utf-16"));
        QCOMPARE(TextCharset::decode("caf\xC3\xA9").text, QString::fromUtf8("café"));
        // Not UTF-8: the detector or the Windows page decides, never a failure.
        const TextCharset::Decoded legacy = TextCharset::decode("Fran\xE7ois, Andr\xE9, \x93quoted\x94");
        QCOMPARE(legacy.text, QString::fromUtf8("François, André, “quoted”"));
        QVERIFY(legacy.confidence < 1.0);
        // A sample cut inside a multi-byte sequence is still UTF-8.
        QCOMPARE(TextCharset::detect(QByteArray("caf\xC3\xA9 caf\xC3", 10)).encoding, QStringLiteral("utf-8"));
    }
};

// Runs on QCoreApplication, without a GUI. The moc file is included below because the Q_OBJECT
// class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestCsvReader)
#include "test_csv_reader.moc"
