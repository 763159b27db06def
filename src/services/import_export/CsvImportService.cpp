/*
 * Inspects a CSV file ahead of an import: finds its encoding, delimiter and header row, estimates
 * its length and builds a preview. get_preview() calls get_file_info(), which settles the encoding
 * first, since delimiters are counted in decoded text, and then the delimiter, since the sample
 * rows need both. Each step opens the file anew and nothing is kept in between. Where an optional
 * comes back empty, the step failed and the reason is in error, if the caller passed one.
 */
#include "services/import_export/CsvImportService.h"

#include "services/import_export/CsvReader.h"
#include "services/import_export/TextCharset.h"
#include "utils/Logger.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.import_export.csv_import_service"));

// Enough for the sample rows of any ordinary list; a longer first record
// makes the reader take the whole file.
constexpr qint64 HEAD_BYTES = 1 << 20;

// detect_header() looks for these within the lower-cased first row, so parts of longer words match
// too, such as "name" in "First_Name".
const QStringList HEADER_WORDS{"email", "name", "date", "id", "status", "address"};

QString max_megabytes() {
    return QString::number(CsvImportService::MAX_FILE_SIZE / 1048576);
}

// Commas are dropped first, so "1,234.5" counts as a number. An empty cell does not.
bool is_numeric(QString cell) {
    cell.remove(QLatin1Char(','));
    bool ok = false;
    cell.trimmed().toDouble(&ok);
    return ok;
}

QString delimiter_repr(QChar c) {
    return c == QLatin1Char('\t') ? QStringLiteral("'\\t'") : QStringLiteral("'%1'").arg(c);
}

struct Head {
    QByteArray bytes;
    bool whole = false; // the file ends within the bytes read
};

// A negative limit reads the whole file. Whether the end was reached is asked after the read, so a
// file of exactly limit bytes counts as whole.
std::optional<Head> read_head(const QString& path, qint64 limit, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read file: %1").arg(file.errorString());
        return std::nullopt;
    }
    Head head;
    head.bytes = limit < 0 ? file.readAll() : file.read(limit);
    head.whole = file.atEnd();
    return head;
}

// The decoded head, cut after its last complete line unless it is the
// whole file.
std::optional<QString> decode_head(const Head& head, const QString& encoding, QString* error) {
    QByteArray bytes = head.bytes;
    const QString name = TextCharset::normalise_name(encoding);
    // UTF-16 is made of two-byte units, so an odd last byte in a cut head is half a unit and can't
    // be decoded.
    if (!head.whole && name.startsWith(QLatin1String("utf-16")) && bytes.size() % 2 != 0)
        bytes.chop(1);
    std::optional<QString> text = TextCharset::decode_replacing(bytes, name);
    if (!text) {
        if (error)
            *error = QStringLiteral("Unknown encoding: %1").arg(encoding);
        return std::nullopt;
    }
    if (!head.whole) {
        // The cut may have gone through a line, or through a character in it: "a,b\n1,2\n3"
        // becomes "a,b\n1,2\n". A head without any line break is kept as it is.
        const qsizetype last_break = text->lastIndexOf(QLatin1Char('\n'));
        if (last_break >= 0)
            text->truncate(last_break + 1);
    }
    return text;
}

} // namespace

QString csv_encoding_value(CsvEncoding encoding) {
    switch (encoding) {
    case CsvEncoding::UTF_8:
        return QStringLiteral("utf-8");
    case CsvEncoding::UTF_8_SIG:
        return QStringLiteral("utf-8-sig");
    case CsvEncoding::ISO_8859_1:
        return QStringLiteral("iso-8859-1");
    case CsvEncoding::WINDOWS_1252:
        return QStringLiteral("windows-1252");
    case CsvEncoding::UTF_16:
        return QStringLiteral("utf-16");
    }
    return {};
}

QChar csv_delimiter_value(CsvDelimiter delimiter) {
    switch (delimiter) {
    case CsvDelimiter::COMMA:
        return QLatin1Char(',');
    case CsvDelimiter::SEMICOLON:
        return QLatin1Char(';');
    case CsvDelimiter::TAB:
        return QLatin1Char('\t');
    case CsvDelimiter::PIPE:
        return QLatin1Char('|');
    }
    // A value outside the enum falls back to the comma, as score_delimiter() does when it finds no
    // candidate.
    return QLatin1Char(',');
}

CsvImportService::CsvImportService() {
    logger.debug(QStringLiteral("CsvImportService initialized"));
}

CsvImportService::FileCheck CsvImportService::validate_file(const QString& path) const {
    const QFileInfo info(path);
    // Existence is tested before size, because QFileInfo gives a missing file the size 0 and it
    // would be reported as empty.
    if (!info.exists())
        return {false, QStringLiteral("File not found")};
    if (!info.isFile())
        return {false, QStringLiteral("Path is not a file")};
    // The suffix is what follows the last dot: "LIST.CSV" passes, "list.csv.txt" does not.
    if (info.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0)
        return {false, QStringLiteral("File must have .csv extension")};
    if (info.size() == 0)
        return {false, QStringLiteral("File is empty")};
    // A file of exactly the maximum size passes, here and in get_file_info().
    if (info.size() > MAX_FILE_SIZE)
        return {false, QStringLiteral("File exceeds maximum size of %1MB").arg(max_megabytes())};
    return {true, QString()};
}

std::optional<EncodingDetectionResult> CsvImportService::detect_encoding(const QString& path, QString* error) const {
    // A file that fits in the sample goes to decode() complete; a longer one goes to detect(),
    // with its last character perhaps cut in two.
    const std::optional<Head> head = read_head(path, DETECTION_SAMPLE_SIZE, error);
    if (!head)
        return std::nullopt;
    // The reader's own rule, so that the inspection and the import agree.
    const TextCharset::Decoded decoded =
        head->whole ? TextCharset::decode(head->bytes) : TextCharset::detect(head->bytes);
    if (decoded.encoding == QLatin1String("utf-8-sig"))
        logger.debug(QStringLiteral("UTF-8 BOM detected"));
    else if (decoded.encoding == QLatin1String("utf-16"))
        logger.debug(QStringLiteral("UTF-16 BOM detected"));
    EncodingDetectionResult result;
    result.encoding = decoded.encoding;
    result.confidence = decoded.confidence;
    logger.info(QStringLiteral("Encoding detected: %1 (confidence: %2%)")
                    .arg(result.encoding)
                    .arg(result.confidence * 100.0, 0, 'f', 1));
    return result;
}

// Scores each candidate by its mean count per line times 1 / (1 + variance), so an even spread can
// beat a higher count. Counts of 2, 2 and 2 score 2; counts of 6, 0 and 3 have mean 3 and variance
// 6 and score 3/7, about 0.43.
QChar CsvImportService::score_delimiter(const QStringList& lines) {
    QChar best = QLatin1Char(',');
    double best_score = -1.0;
    for (const CsvDelimiter candidate : SUPPORTED_DELIMITERS) {
        const QChar c = csv_delimiter_value(candidate);
        std::vector<double> counts;
        counts.reserve(lines.size());
        for (const QString& line : lines)
            counts.push_back(double(line.count(c)));
        double mean = 0.0;
        for (const double n : counts)
            mean += n;
        // Still the plain sum at this point. Zero means that no line holds the candidate; leaving
        // here also avoids dividing by zero when there are no lines.
        if (mean == 0.0)
            continue;
        mean /= double(counts.size());
        double variance = 0.0;
        for (const double n : counts)
            variance += (n - mean) * (n - mean);
        variance /= double(counts.size());
        const double consistency = variance > 0.0 ? 1.0 / (1.0 + variance) : 1.0;
        const double score = mean * consistency;
        // Strictly greater, so on a tie the candidate that comes first in SUPPORTED_DELIMITERS
        // stays.
        if (score > best_score) {
            best = c;
            best_score = score;
        }
    }
    return best;
}

std::optional<QChar> CsvImportService::detect_delimiter(const QString& path, const QString& encoding,
                                                        QString* error) const {
    const std::optional<Head> head = read_head(path, HEAD_BYTES, error);
    if (!head)
        return std::nullopt;
    const std::optional<QString> text = decode_head(*head, encoding, error);
    if (!text)
        return std::nullopt;
    QStringList lines;
    // Five lines at most are scored. They are split at line breaks alone, so a quoted cell with a
    // break in it counts as several lines.
    for (QStringView line : QStringView(*text).split(QLatin1Char('\n'))) {
        if (lines.size() == 5)
            break;
        lines << line.toString();
    }
    // Left in, the empty piece after "a;b\n1;2\n" would make the semicolon counts 1, 1 and 0, and
    // the variance would lower its score.
    if (!lines.isEmpty() && lines.back().isEmpty() && text->endsWith(QLatin1Char('\n')))
        lines.removeLast(); // the end of the last line, not a line of its own
    if (lines.isEmpty()) {
        logger.warning(QStringLiteral("Empty file, using comma as default delimiter"));
        return QLatin1Char(',');
    }
    const QChar delimiter = score_delimiter(lines);
    logger.info(QStringLiteral("Delimiter detected: %1").arg(delimiter_repr(delimiter)));
    return delimiter;
}

// Three tests run in turn and the first that holds decides: fewer numeric cells than in the second
// row, a header word, or several cells that all differ. "Mail,Age" above "x,42" passes the first
// with 0 against 1. A single row is not called a header, as there is nothing to compare it with.
bool CsvImportService::detect_header(const std::vector<QStringList>& rows) {
    if (rows.size() < 2)
        return false;
    const auto numeric = [](const QStringList& row) {
        return std::count_if(row.begin(), row.end(), [](const QString& cell) { return is_numeric(cell); });
    };
    const QStringList& first = rows[0];
    if (numeric(first) < numeric(rows[1]))
        return true;
    const QString joined = first.join(QLatin1Char(' ')).toLower();
    for (const QString& word : HEADER_WORDS) {
        if (joined.contains(word))
            return true;
    }
    if (first.size() > 1) {
        // The comparison is exact, so "A" and "a" are different cells, while two empty cells are a
        // repeat.
        QStringList distinct = first;
        distinct.removeDuplicates();
        if (distinct.size() == first.size())
            return true;
    }
    return false;
}

std::optional<std::vector<QStringList>> CsvImportService::read_rows(const QString& path, const QString& encoding,
                                                                    QChar delimiter, int max_rows,
                                                                    QString* error) const {
    // Tries the first megabyte before anything else, which spares reading a large file for a few
    // sample rows.
    std::optional<Head> head = read_head(path, HEAD_BYTES, error);
    if (!head)
        return std::nullopt;
    CsvDialect dialect;
    dialect.delimiter = delimiter;
    // Runs twice at most: after the full read whole is true, so the second round returns.
    for (;;) {
        const std::optional<QString> text = decode_head(*head, encoding, error);
        if (!text)
            return std::nullopt;
        const CsvReader::Parsed parsed = CsvReader::parse(*text, dialect, max_rows);
        // Records may run past the head (a long quoted cell): then read the
        // whole file once.
        const bool short_of_rows = max_rows >= 0 && qsizetype(parsed.records.size()) < max_rows;
        // An error in a cut head may come from the cut itself, such as a quoted cell left open, so
        // it isn't believed until the whole file has been parsed. Asking for 20 rows and getting
        // 12 also leads to the full read.
        if (!head->whole && (short_of_rows || !parsed.error.isEmpty())) {
            head = read_head(path, -1, error);
            if (!head)
                return std::nullopt;
            continue;
        }
        // An error in the whole file is logged but is no failure: the caller gets the records the
        // parser delivered, perhaps none.
        if (!parsed.error.isEmpty())
            logger.warning(QStringLiteral("CSV parsing error: %1").arg(parsed.error));
        std::vector<QStringList> rows;
        rows.reserve(parsed.records.size());
        for (const CsvRecord& record : parsed.records)
            rows.push_back(record.cells);
        return rows;
    }
}

std::optional<CsvFileInfo> CsvImportService::get_file_info(const QString& path, const std::optional<QString>& encoding,
                                                           const std::optional<QChar>& delimiter,
                                                           QString* error) const {
    const QFileInfo file(path);
    if (!file.exists()) {
        if (error)
            *error = QStringLiteral("File not found: %1").arg(path);
        return std::nullopt;
    }
    if (file.size() > MAX_FILE_SIZE) {
        if (error)
            *error = QStringLiteral("File size (%1MB) exceeds maximum (%2MB)")
                         .arg(double(file.size()) / 1048576.0, 0, 'f', 1)
                         .arg(max_megabytes());
        return std::nullopt;
    }
    CsvFileInfo info;
    info.path = path;
    info.size_bytes = file.size();
    if (encoding) {
        info.encoding = *encoding;
        // An encoding the caller names is taken as certain, and detection is left out.
        info.encoding_confidence = 1.0;
    } else {
        const std::optional<EncodingDetectionResult> detected = detect_encoding(path, error);
        if (!detected)
            return std::nullopt;
        info.encoding = detected->encoding;
        info.encoding_confidence = detected->confidence;
    }
    if (delimiter) {
        info.delimiter = *delimiter;
    } else {
        const std::optional<QChar> detected = detect_delimiter(path, info.encoding, error);
        if (!detected)
            return std::nullopt;
        info.delimiter = *detected;
    }
    const std::optional<std::vector<QStringList>> sample = read_rows(path, info.encoding, info.delimiter, 20, error);
    if (!sample)
        return std::nullopt;
    // A file without records is no failure here. Encoding and delimiter are returned, and the
    // fields set below keep their defaults.
    if (sample->empty())
        return info;
    info.has_header = detect_header(*sample);
    // The first row alone sets the column count, even when later rows are longer or shorter.
    info.column_count = int(sample->front().size());
    if (info.has_header)
        info.columns = sample->front();
    QStringList lines;
    for (const QStringList& row : *sample)
        lines << row.join(QLatin1Char(','));
    // The mean UTF-8 size of a sample row, joined again with commas and line breaks. Quotes and
    // the file's own encoding are left out of it, so the row count is rough, and it includes a
    // header row. 20 rows of 1,000 bytes together give 50 a row, and a file of 10,000 bytes then
    // has about 200 rows.
    const double average = double(lines.join(QLatin1Char('\n')).toUtf8().size()) / double(sample->size());
    // A sample of one empty row has no bytes; its row count is used then, which avoids a division
    // by zero.
    info.estimated_row_count =
        average == 0.0 ? qint64(sample->size()) : static_cast<qint64>(double(info.size_bytes) / average);
    return info;
}

CsvPreviewResult CsvImportService::get_preview(const QString& path, const std::optional<QString>& encoding,
                                               const std::optional<QChar>& delimiter,
                                               const std::optional<bool>& has_header, int row_count) const {
    CsvPreviewResult result;
    QString error;
    const std::optional<CsvFileInfo> info = get_file_info(path, encoding, delimiter, &error);
    if (!info) {
        // The caller gets a result even on failure, with the path and a placeholder encoding to
        // show next to the error.
        result.file_info.path = path;
        result.file_info.encoding = QStringLiteral("unknown");
        result.error_message = error;
        return result;
    }
    result.file_info = *info;
    // The caller's choice overrides the guess, so a wrongly judged first row can be corrected.
    const bool header = has_header.value_or(info->has_header);
    // Asks for one row more when the first is the header, so that row_count data rows can still
    // follow. A negative row_count is treated as zero.
    const std::optional<std::vector<QStringList>> rows =
        read_rows(path, info->encoding, info->delimiter, std::max(row_count, 0) + (header ? 1 : 0), &error);
    if (!rows) {
        // file_info stays filled in here, unlike in the failure above, since the inspection itself
        // succeeded.
        result.error_message = error;
        return result;
    }
    if (rows->empty()) {
        result.error_message = QStringLiteral("File is empty");
        return result;
    }
    if (header) {
        result.headers = rows->front();
    } else {
        // Column names are numbered from 1, as many as the first row has cells.
        for (qsizetype i = 0; i < rows->front().size(); ++i)
            result.headers << QStringLiteral("Column %1").arg(i + 1);
    }
    for (auto it = rows->begin() + (header ? 1 : 0); it != rows->end(); ++it) {
        if (result.preview_rows.size() >= row_count)
            break;
        CsvPreviewRow row;
        for (qsizetype i = 0; i < it->size(); ++i) {
            // A row longer than the headers gets names by position: with two headers, its third
            // cell goes under "Column 3". A shorter row just has fewer entries. Cells are appended
            // in order, so two columns with the same header both stay.
            const QString key = i < result.headers.size() ? result.headers[i] : QStringLiteral("Column %1").arg(i + 1);
            row.append({key, it->at(i)});
        }
        result.preview_rows << row;
    }
    logger.info(QStringLiteral("Preview generated: %1 rows, %2 columns")
                    .arg(result.preview_rows.size())
                    .arg(result.headers.size()));
    return result;
}

} // namespace brevlon
