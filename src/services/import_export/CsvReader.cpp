/*
 * Turns CSV text or a file into a table whose rows are all as wide as its header. Text goes
 * through sniff, which settles quote and delimiter from a sample, then through parse, which runs
 * the record parser over the whole text; the first record becomes the header. Bytes are decoded
 * first and then take the same path. Files go through CsvStream instead, which detects, parses and
 * evens out the rows itself, so only the result is repacked here.
 */
#include "services/import_export/CsvReader.h"

#include "services/import_export/CsvRecordParser.h"
#include "services/import_export/CsvStream.h"
#include "services/import_export/TextCharset.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <map>

namespace brevlon {

namespace {

bool is_line_break(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The sample's complete, non-blank lines.
QList<QStringView> sample_lines(QStringView sample, bool cut_last) {
    QList<QStringView> lines;
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a line break is also
    // taken. With CRLF the CR ends the line, and the LF then ends an empty one, which the blank
    // test drops.
    for (qsizetype i = 0; i <= sample.size(); ++i) {
        if (i < sample.size() && !is_line_break(sample[i]))
            continue;
        if (i == sample.size() && cut_last)
            break;
        const QStringView line = sample.mid(start, i - start);
        if (!line.trimmed().isEmpty())
            lines << line;
        start = i + 1;
    }
    return lines;
}

// Single quotes only when the whole sample quotes that way: an apostrophe
// inside a name must not switch the quote character.
QChar guess_quote(QStringView sample, const QList<QStringView>& lines) {
    if (sample.contains(QLatin1Char('"')) || lines.isEmpty())
        return QLatin1Char('"');
    for (QStringView line : lines) {
        const QStringView t = line.trimmed();
        if (t.size() < 2 || t.front() != QLatin1Char('\'') || t.back() != QLatin1Char('\''))
            return QLatin1Char('"');
    }
    return QLatin1Char('\'');
}

// A quote closing a field before a delimiter, or opening one after it.
std::optional<QChar> delimiter_after_quotes(QStringView sample, QChar quote) {
    std::optional<QChar> best;
    qsizetype best_count = 0;
    // Both sides of each quote count: in "a";"b" the semicolon scores 2, once after a closing
    // quote and once before an opening one. On a tie the earlier candidate stays, since only a
    // higher count replaces it.
    for (QChar candidate : CsvReader::CANDIDATES) {
        const qsizetype count = sample.count(QString(quote) + candidate) + sample.count(QString(candidate) + quote);
        if (count > best_count) {
            best = candidate;
            best_count = count;
        }
    }
    return best;
}

// The candidate that occurs equally often on at least nine lines in ten.
std::optional<QChar> consistent_delimiter(const QList<QStringView>& lines) {
    for (QChar candidate : CsvReader::CANDIDATES) {
        std::map<qsizetype, int> frequency;
        for (QStringView line : lines)
            ++frequency[line.count(candidate)];
        qsizetype modal_count = 0;
        int modal_lines = 0;
        for (const auto& [count, lines_with] : frequency) {
            // Lines without the candidate are left out of the mode but still weigh in the total
            // below. The map runs in ascending order, so of two equally common counts the smaller
            // wins.
            if (count > 0 && lines_with > modal_lines) {
                modal_count = count;
                modal_lines = lines_with;
            }
        }
        // Integer form of the nine-in-ten test: with 10 lines, 9 that agree pass (90 >= 90) and 8
        // fail (80 < 90). The first candidate to pass is taken, so the order of CANDIDATES decides
        // between several.
        if (modal_count > 0 && modal_lines * 10 >= lines.size() * 9)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

std::optional<CsvDialect> CsvReader::sniff(QStringView sample, QString* error) {
    const QList<QStringView> lines = sample_lines(sample, false);
    CsvDialect dialect;
    dialect.quote = guess_quote(sample, lines);
    // Delimiters next to quotes are the stronger evidence, so they are tried first: commas inside
    // quoted text would upset the plain count per line, which knows nothing of quoting.
    if (std::optional<QChar> found = delimiter_after_quotes(sample, dialect.quote)) {
        dialect.delimiter = *found;
        return dialect;
    }
    if (std::optional<QChar> found = consistent_delimiter(lines)) {
        dialect.delimiter = *found;
        return dialect;
    }
    // Rows that drop their empty trailing cells spoil the count; the header
    // line still names the columns, with one candidate only.
    if (!lines.isEmpty()) {
        std::optional<QChar> in_header;
        int kinds = 0;
        for (QChar candidate : CANDIDATES) {
            if (lines.front().contains(candidate)) {
                in_header = candidate;
                ++kinds;
            }
        }
        // A header such as name;city;zip holds one kind of candidate and settles the matter; with
        // a header like "a,b;c" two kinds occur and the choice stays open.
        if (kinds == 1) {
            dialect.delimiter = *in_header;
            return dialect;
        }
    }
    const bool any_candidate =
        std::any_of(std::begin(CANDIDATES), std::end(CANDIDATES), [&](QChar c) { return sample.contains(c); });
    // Reached also when the sample has no lines at all, so empty text gets the default dialect
    // here, and read_text reports it as empty after parsing.
    if (!any_candidate)
        return dialect; // one column: nothing to split
    if (error)
        *error = QStringLiteral("Could not determine the delimiter: no comma, semicolon or tab occurs the same number "
                                "of times on most lines");
    return std::nullopt;
}

CsvReader::Parsed CsvReader::parse(QStringView text, const CsvDialect& dialect, qsizetype max_records) {
    Parsed out;
    CsvRecordParser parser(dialect);
    qsizetype pos = 0;
    while (max_records < 0 || qsizetype(out.records.size()) < max_records) {
        CsvRecord record;
        // The text is complete, so more_follows is false: an open last record is finished or
        // fails, and the parser does not ask for more. Records read before a failure stay in out.
        const CsvRecordParser::Step step = parser.next(text, pos, false, record);
        if (step == CsvRecordParser::Step::FAILED) {
            out.error = parser.error();
            out.error_line = parser.error_line();
            break;
        }
        if (step != CsvRecordParser::Step::RECORD)
            break;
        out.records.push_back(std::move(record));
    }
    return out;
}

CsvReadResult CsvReader::read_text(const QString& text, const QString& encoding) {
    CsvReadResult result;
    QStringView sample = QStringView(text).left(SAMPLE_CHARACTERS);
    if (text.size() > SAMPLE_CHARACTERS) {
        // The last line of a cut sample is incomplete.
        const qsizetype last_break = std::max(sample.lastIndexOf(QLatin1Char('\n')), sample.lastIndexOf('\r'));
        // A break at position 0 would leave an empty sample, so the cut sample is then kept whole,
        // as it is when it has no break.
        if (last_break > 0)
            sample = sample.left(last_break);
    }
    std::optional<CsvDialect> dialect = sniff(sample, &result.error);
    if (!dialect)
        return result;
    Parsed parsed = parse(text, *dialect);
    if (!parsed.error.isEmpty()) {
        result.error = parsed.error;
        return result;
    }
    if (parsed.records.empty()) {
        result.error = QStringLiteral("File is empty");
        return result;
    }
    CsvTable table;
    table.encoding = encoding;
    table.dialect = *dialect;
    table.headers = std::move(parsed.records.front().cells);
    const qsizetype width = table.headers.size();
    table.rows.reserve(parsed.records.size() - 1);
    for (auto it = parsed.records.begin() + 1; it != parsed.records.end(); ++it) {
        // Every row gets the header's width: under 3 headers, a row of 5 cells loses its last 2
        // and a row of 1 gains 2 empty ones. Code that indexes cells by header position relies on
        // this.
        QStringList& cells = it->cells;
        if (cells.size() > width)
            cells.resize(width);
        while (cells.size() < width)
            cells << QString();
        table.rows.push_back(std::move(*it));
    }
    result.table = std::move(table);
    return result;
}

CsvReadResult CsvReader::read_bytes(const QByteArray& bytes) {
    const TextCharset::Decoded decoded = TextCharset::decode(bytes);
    return read_text(decoded.text, decoded.encoding);
}

CsvReadResult CsvReader::read_file(const QString& path) {
    // Read piece by piece, so the file's bytes and its whole text are never
    // held beside the rows.
    CsvReadResult result;
    // The preview limit is set to the largest int so that the survey keeps the rows instead of
    // just a first few. They arrive already fitted to the header's width.
    CsvSurveyResult read = CsvStream::survey(path, std::numeric_limits<int>::max());
    if (!read.ok()) {
        result.error = read.error;
        return result;
    }
    CsvTable table;
    table.encoding = read.survey->encoding;
    table.dialect = read.survey->dialect;
    table.headers = std::move(read.survey->headers);
    table.rows = std::move(read.survey->first_rows);
    result.table = std::move(table);
    return result;
}

} // namespace brevlon
