/*
 * Scans text once per record with a pointer, appending runs of characters to the record's cells.
 * The position and line counter move on only past blank lines and finished records; when a piece
 * ends inside a record, both stay at its start, and the next call reads it again from there with
 * more text. Any character whose meaning depends on the one after it, a quote or a CR, therefore
 * waits when it is last in the piece.
 */
#include "services/import_export/CsvRecordParser.h"

namespace brevlon {

namespace {

bool is_line_break(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The list's next cell, emptied but keeping its storage.
QString& next_cell(QStringList& cells, qsizetype index) {
    // Reusing the strings spares an allocation per cell when the caller passes the same record
    // again.
    if (index < cells.size()) {
        QString& cell = cells[index];
        cell.resize(0);
        return cell;
    }
    return cells.emplace_back();
}

} // namespace

CsvRecordParser::Step CsvRecordParser::next(QStringView text, qsizetype& pos, bool more_follows, CsvRecord& record) {
    const QChar delimiter = dialect_.delimiter;
    const QChar quote = dialect_.quote;
    const QChar* const begin = text.data();
    const QChar* const end = begin + text.size();
    const QChar* p = begin + pos;
    for (;;) {
        // Blank lines between records.
        while (p < end && is_line_break(*p)) {
            if (*p == QLatin1Char('\r')) {
                if (p + 1 == end && more_follows) {
                    pos = p - begin;
                    return Step::NEED_MORE; // a LF may follow in the next piece
                }
                if (p + 1 < end && p[1] == QLatin1Char('\n'))
                    ++p;
            }
            ++p;
            ++line_;
        }
        pos = p - begin;
        if (p == end)
            return more_follows ? Step::NEED_MORE : Step::END;

        // Counted in a local so that a retry after NEED_MORE does not count the same line breaks
        // twice.
        int line = line_;
        const int start_line = line_;
        qsizetype count = 0;
        bool quoted_any = false;
        bool complete = false;
        for (;;) {
            QString& field = next_cell(record.cells, count++);
            if (p < end && *p == quote) {
                quoted_any = true;
                const int quote_line = line;
                ++p;
                bool closed = false;
                while (p < end) {
                    const QChar* run = p;
                    while (p < end && *p != quote && !is_line_break(*p))
                        ++p;
                    field.append(run, p - run);
                    if (p == end)
                        break;
                    if (*p == quote) {
                        if (p + 1 == end && more_follows)
                            break; // doubled or closing: the next piece tells
                        // A doubled quote stands for one: "a""b" gives a"b, and the scan goes on
                        // inside the quotes.
                        if (p + 1 < end && p[1] == quote) {
                            field += quote;
                            p += 2;
                            continue;
                        }
                        ++p;
                        closed = true;
                        break;
                    }
                    // A line break inside the quotes belongs to the cell.
                    if (*p == QLatin1Char('\r') && p + 1 < end && p[1] == QLatin1Char('\n')) {
                        field += *p;
                        ++p;
                    } else if (*p == QLatin1Char('\r') && p + 1 == end && more_follows) {
                        break;
                    }
                    field += *p;
                    ++p;
                    ++line;
                }
                // With more text to come, an open quote only means the record is incomplete; at
                // the real end it is an error, reported at the line where the quote opened, since
                // the scan has by then run to the end of the text.
                if (!closed) {
                    if (more_follows)
                        break;
                    error_line_ = quote_line;
                    error_ = QStringLiteral("Unterminated quoted field starting on line %1").arg(quote_line);
                    return Step::FAILED;
                }
            }
            // Unquoted text, or text after a closing quote, up to the next delimiter.
            const QChar* run = p;
            // Quotes are ordinary characters here: a"b stays as it is, and "ab"c becomes abc.
            while (p < end && *p != delimiter && !is_line_break(*p))
                ++p;
            field.append(run, p - run);
            if (p == end) {
                complete = !more_follows;
                break;
            }
            if (*p == delimiter) {
                ++p;
                if (p == end && more_follows)
                    break;
                // So "a," at the end of the text gives two cells, the second one empty.
                continue; // at the very end: one more, empty cell
            }
            if (*p == QLatin1Char('\r')) {
                if (p + 1 == end && more_follows)
                    break;
                if (p + 1 < end && p[1] == QLatin1Char('\n'))
                    ++p;
            }
            ++p;
            ++line;
            complete = true;
            break;
        }
        if (!complete)
            return Step::NEED_MORE; // pos still at the record's start
        // Drops cells left over from a longer record read earlier: after one of 5 cells, a record
        // of 3 would otherwise keep 2 old ones.
        record.cells.resize(count);
        record.line = start_line;
        line_ = line;
        // A line of spaces is skipped, but a lone pair of quotes is a record with one empty cell,
        // and a line holding only a delimiter has two cells and stays.
        const bool blank = !quoted_any && count == 1 && QStringView(record.cells.front()).trimmed().isEmpty();
        pos = p - begin;
        if (!blank)
            return Step::RECORD;
    }
}

} // namespace brevlon
