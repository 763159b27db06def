#include "services/CsvWriter.h"

namespace brevlon {

QString CsvWriter::neutralise_formula(const QString& cell) {
    if (cell.isEmpty())
        return cell;
    switch (cell.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return QLatin1Char('\'') + cell;
    default:
        return cell;
    }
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
