#pragma once

#include "services/import_export/CsvTable.h"

#include <QByteArray>
#include <QStringView>

namespace brevlon {

// Reads a CSV file the way spreadsheets and other mailing tools write them:
// the character set found by TextCharset, the delimiter guessed from a
// sample, fields quoted as in RFC 4180 (quoted delimiters, line breaks and
// doubled quotes), blank lines skipped.
class CsvReader {
  public:
    static constexpr int SAMPLE_CHARACTERS = 4096;
    static constexpr QChar CANDIDATES[3] = {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';')};

    struct Parsed {
        std::vector<CsvRecord> records;
        QString error; // empty when the text parsed to its end (or to the limit)
        int error_line = 0;
    };

    static CsvReadResult read_file(const QString& path);
    static CsvReadResult read_bytes(const QByteArray& bytes);
    static CsvReadResult read_text(const QString& text, const QString& encoding = QStringLiteral("utf-8"));

    // The dialect of a sample (the file's first characters); null with the
    // reason when no delimiter fits. A sample without any candidate character
    // is one column.
    static std::optional<CsvDialect> sniff(QStringView sample, QString* error = nullptr);
    // Records in file order; stops at max_records when it is not negative.
    static Parsed parse(QStringView text, const CsvDialect& dialect, qsizetype max_records = -1);
};

} // namespace brevlon
