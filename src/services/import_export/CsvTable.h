#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace brevlon {

struct CsvDialect {
    QChar delimiter = QLatin1Char(',');
    QChar quote = QLatin1Char('"');
};

// One record of a CSV file: its cells by position and the line of the file
// on which it starts (1-based), so that a report can point at the source.
struct CsvRecord {
    QStringList cells;
    int line = 0;
};

// A loaded file: header names by position (duplicates and blanks allowed:
// columns are told apart by position, never by name) and every data row,
// padded or cut to the number of headers.
struct CsvTable {
    QStringList headers;
    std::vector<CsvRecord> rows;
    QString encoding;
    CsvDialect dialect;
};

struct CsvReadResult {
    std::optional<CsvTable> table;
    QString error;
    bool ok() const { return table.has_value(); }
};

} // namespace brevlon
