/*
 * Builds CSV text row by row in one byte buffer. Each cell first gets the formula guard and then,
 * if needed, quotes, and the row is joined with commas and encoded as UTF-8.
 */
#include "services/CsvWriter.h"

namespace brevlon {

bool CsvWriter::starts_formula(char16_t first) {
    switch (first) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

QString CsvWriter::neutralise_formula(const QString& cell) {
    // A negative number such as -5 is caught too and becomes '-5.
    if (cell.isEmpty() || !starts_formula(cell.front().unicode()))
        return cell;
    return QLatin1Char('\'') + cell;
}

QString CsvWriter::quoted(const QString& cell, QChar delimiter) {
    const bool quote = cell.contains(delimiter) || cell.contains(QLatin1Char('"')) ||
                       cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'));
    if (!quote)
        return cell;
    QString inner = cell;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString CsvWriter::field(const QString& cell) {
    // The guard goes first so that its apostrophe lands inside the quotes: =A1,B1 becomes '=A1,B1
    // and then "'=A1,B1".
    return quoted(neutralise_formula(cell), QLatin1Char(','));
}

void CsvWriter::add_row(const QStringList& cells) {
    QStringList fields;
    fields.reserve(cells.size());
    for (const QString& cell : cells)
        fields << field(cell);
    data_ += fields.join(QLatin1Char(',')).toUtf8();
    data_ += "\r\n";
}

} // namespace brevlon
