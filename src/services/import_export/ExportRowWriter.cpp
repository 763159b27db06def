/*
 * Builds CSV rows in the caller's buffer along one of two paths. When raw_utf8_ is set, a database
 * row is copied from its stored bytes cell by cell; otherwise its cells are made as text by
 * ExportWorker, quoted, joined and passed through the encoder. Ready-made cells take the second
 * path in every character set. Both paths must give the same columns and texts, so a change to one
 * belongs in the other.
 */
#include "services/import_export/ExportRowWriter.h"

#include "database/Statement.h"
#include "services/CsvWriter.h"
#include "services/import_export/ExportWorker.h"

namespace brevlon {

namespace {

bool starts_like_formula(QByteArrayView bytes) {
    return !bytes.isEmpty() && CsvWriter::starts_formula(static_cast<unsigned char>(bytes.front()));
}

// The stored "yyyy-MM-dd HH:mm:ss" with an optional fraction: the file
// shows it to the second.
bool is_canonical_time(QByteArrayView stored) {
    // The length test comes first because the tests after it index up to position 18. The rule is
    // the one in ExportWorker::stored_date_text and has to stay equal to it.
    if (stored.size() < 19 || stored[4] != '-' || stored[10] != ' ' || stored[13] != ':')
        return false;
    if (stored.size() == 19)
        return true;
    if (stored[19] != '.')
        return false;
    for (qsizetype i = 20; i < stored.size(); ++i) {
        if (stored[i] < '0' || stored[i] > '9')
            return false;
    }
    return true;
}

} // namespace

// The raw path compares single bytes with the delimiter, which works only for an ASCII one: bytes
// of a multi-byte UTF-8 character are all 0x80 or above and cannot be mistaken for it.
ExportRowWriter::ExportRowWriter(QList<ExportField> fields, QChar delimiter, ExportEncoding encoding)
    : fields_(std::move(fields)), delimiter_(delimiter), encoding_(encoding),
      raw_utf8_((encoding.kind() == ExportEncoding::UTF_8 || encoding.kind() == ExportEncoding::UTF_8_BOM) &&
                delimiter.unicode() < 0x80) {}

void ExportRowWriter::append_cell(QByteArrayView bytes, bool guard_formula, QByteArray& out) const {
    const char delimiter = char(delimiter_.unicode());
    bool quote = false;
    for (const char c : bytes) {
        if (c == delimiter || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
    }
    if (quote)
        out += '"';
    // The apostrophe goes inside the opening quote, so that it is part of the cell's text. If "="
    // counts as a formula start, the name =a"b is written as "'=a""b".
    if (guard_formula && starts_like_formula(bytes))
        out += '\'';
    if (!quote) {
        out += bytes;
        return;
    }
    // Copies run by run: each run ends with a quote, which is then doubled, and start moves past
    // it. What follows the last quote is added after the loop.
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '"') {
            out += bytes.sliced(start, i + 1 - start);
            out += '"';
            start = i + 1;
        }
    }
    out += bytes.sliced(start);
    out += '"';
}

std::optional<QChar> ExportRowWriter::append(const Statement& row, QByteArray& out) const {
    if (!raw_utf8_)
        return append(ExportWorker::cells(row, fields_), out);
    bool first = true;
    for (ExportField field : fields_) {
        if (!first)
            out += char(delimiter_.unicode());
        first = false;
        switch (field) {
        case ExportField::EMAIL:
            append_cell(row.utf8(0), false, out);
            break;
        case ExportField::NAME:
            append_cell(row.utf8(1), true, out);
            break;
        case ExportField::TAGS:
            append_cell(row.utf8(2), true, out);
            break;
        case ExportField::CONSENT_STATUS:
            out += row.int64(3) != 0 ? QByteArrayView("yes") : QByteArrayView("no");
            break;
        case ExportField::CONSENT_DATE:
        case ExportField::CREATED_AT:
        case ExportField::UPDATED_AT: {
            const int column = field == ExportField::CONSENT_DATE ? 4 : field == ExportField::CREATED_AT ? 5 : 6;
            const QByteArrayView stored = row.utf8(column);
            // An empty date gives an empty cell. "2024-03-05 10:20:30.123" is cut to its first 19
            // bytes, up to the seconds; other forms are parsed and written anew.
            if (stored.isEmpty() || is_canonical_time(stored))
                out += stored.first(std::min<qsizetype>(stored.size(), 19));
            else
                append_cell(ExportWorker::stored_date_text(QString::fromUtf8(stored)).toUtf8(), false, out);
            break;
        }
        }
    }
    out += "\r\n";
    // UTF-8 can hold what the database returned, so this path has no character to report.
    return std::nullopt;
}

// The row is encoded as a whole, line end included; on a refused character the buffer keeps the
// part before it, and the caller must not write that part out.
std::optional<QChar> ExportRowWriter::append(const QStringList& cells, QByteArray& out) const {
    QStringList fields;
    fields.reserve(cells.size());
    for (const QString& cell : cells)
        fields << CsvWriter::quoted(cell, delimiter_);
    return encoding_.encode(fields.join(delimiter_) + QStringLiteral("\r\n"), out);
}

} // namespace brevlon
