/*
 * Reads a CSV file in pieces, holding only the undecided part of its text. Opening settles the
 * encoding, decodes enough text for a sample, sniffs the dialect unless one is given, and reads
 * the header; after that, next hands out rows fitted to the header's width. When the parser runs
 * out of text inside a record, the consumed part is dropped and another piece is decoded behind
 * the rest. survey drives all this over a whole file and starts over once with another encoding
 * when the detected one turns out wrong.
 */
#include "services/import_export/CsvStream.h"

#include "services/import_export/CsvReader.h"
#include "services/import_export/TextCharset.h"

#include <algorithm>

namespace brevlon {

bool CsvStream::open(const QString& path) {
    return start(path, std::nullopt, std::nullopt);
}

bool CsvStream::open(const QString& path, const QString& encoding, const CsvDialect& dialect) {
    return start(path, encoding, dialect);
}

bool CsvStream::start(const QString& path, const std::optional<QString>& encoding,
                      const std::optional<CsvDialect>& dialect) {
    // All state of an earlier run is reset first, because survey calls this a second time on the
    // same stream.
    file_.close();
    file_.setFileName(path);
    text_.clear();
    pos_ = 0;
    at_end_ = false;
    error_.clear();
    fallback_.clear();
    headers_.clear();
    if (!file_.open(QIODevice::ReadOnly)) {
        error_ = file_.errorString();
        return false;
    }
    if (encoding) {
        encoding_ = *encoding;
        detected_ = false;
    } else {
        const QByteArray head = file_.read(DETECTION_BYTES);
        // If the head is the whole file, the choice rests on decoding all of it; otherwise
        // detection has only the start to go by, and read_more watches the later pieces.
        encoding_ = (file_.atEnd() ? TextCharset::decode(head) : TextCharset::detect(head)).encoding;
        detected_ = true;
        // Decoding starts again from the first byte, a piece at a time.
        file_.seek(0);
    }
    decoder_.emplace(encoding_);
    if (!decoder_->is_valid()) {
        error_ = QStringLiteral("Unknown encoding: %1").arg(encoding_);
        return false;
    }
    // Reads until there is more text than the sample needs, not just as much, so that the size
    // test below can tell a cut sample from a complete text. A short file ends the loop through
    // at_end_.
    while (text_.size() <= CsvReader::SAMPLE_CHARACTERS && read_more()) {
    }
    if (!error_.isEmpty())
        return false;

    if (dialect) {
        dialect_ = *dialect;
    } else {
        QStringView sample = QStringView(text_).left(CsvReader::SAMPLE_CHARACTERS);
        if (text_.size() > CsvReader::SAMPLE_CHARACTERS || !at_end_) {
            // The last line of a cut sample is incomplete.
            const qsizetype last_break =
                std::max(sample.lastIndexOf(QLatin1Char('\n')), sample.lastIndexOf(QLatin1Char('\r')));
            if (last_break > 0)
                sample = sample.left(last_break);
        }
        std::optional<CsvDialect> sniffed = CsvReader::sniff(sample, &error_);
        if (!sniffed)
            return false;
        dialect_ = *sniffed;
    }
    parser_.emplace(dialect_);
    CsvRecord header;
    // Uses next_record, not next: next fits rows to headers_, which is still empty here and would
    // cut the header to no cells.
    if (!next_record(header)) {
        if (error_.isEmpty())
            error_ = QStringLiteral("File is empty");
        return false;
    }
    headers_ = std::move(header.cells);
    return true;
}

bool CsvStream::read_more() {
    if (at_end_)
        return false;
    bytes_.resize(chunk_bytes_);
    const qint64 got = file_.read(bytes_.data(), chunk_bytes_);
    if (got < 0) {
        error_ = file_.errorString();
        at_end_ = true;
        return false;
    }
    // A short read also counts as the end. From then on the parser is told that nothing follows
    // and can finish a last record without a line break.
    at_end_ = got < chunk_bytes_ || file_.atEnd();
    const QByteArrayView piece(bytes_.constData(), got);
    decoder_->decode(piece, text_);
    // Set once, at the first piece where decoding has failed, and guessed from that piece alone. A
    // guess equal to the failed encoding would only repeat the failure, so windows-1252 takes its
    // place.
    if (detection_failed() && fallback_.isEmpty()) {
        const QString guess = TextCharset::detect(piece.toByteArray()).encoding;
        fallback_ = guess == encoding_ ? QStringLiteral("windows-1252") : guess;
    }
    return true;
}

// False means either the end or a failure; callers tell them apart by whether error_ is empty.
bool CsvStream::next_record(CsvRecord& record) {
    if (!parser_)
        return false;
    for (;;) {
        switch (parser_->next(text_, pos_, !at_end_, record)) {
        case CsvRecordParser::Step::RECORD:
            return true;
        case CsvRecordParser::Step::END:
            return false;
        case CsvRecordParser::Step::FAILED:
            error_ = parser_->error();
            return false;
        case CsvRecordParser::Step::NEED_MORE:
            // The unread rest moves to the front; the next piece follows it.
            text_.remove(0, pos_);
            // The parser left pos_ at the start of the open record, so after the removal that
            // record begins at 0 and is parsed again in full. A record longer than a piece goes
            // round several times, with text_ growing until it fits.
            pos_ = 0;
            if (!read_more() && !error_.isEmpty())
                return false;
            break;
        }
    }
}

bool CsvStream::next(CsvRecord& record) {
    if (!next_record(record))
        return false;
    const qsizetype width = headers_.size();
    if (record.cells.size() > width)
        record.cells.resize(width);
    while (record.cells.size() < width)
        record.cells.emplace_back();
    return true;
}

CsvSurveyResult CsvStream::survey(const QString& path, int preview_rows, qsizetype chunk_bytes) {
    CsvSurveyResult result;
    CsvStream stream(chunk_bytes);
    bool opened = stream.open(path);
    // The second pass uses the fallback encoding and its result is final, so a file is read twice
    // at most.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!opened) {
            result.error = stream.error();
            return result;
        }
        // Created anew in each attempt, so rows and counts from the wrong encoding are discarded.
        CsvSurvey survey;
        CsvRecord record;
        while (stream.next(record)) {
            // The limit applies to the rows kept, not to the count: with preview_rows 10 and 500
            // rows, 10 are stored and row_count is 500. The row is copied, as record is filled
            // again by the next call.
            if (qsizetype(survey.first_rows.size()) < preview_rows)
                survey.first_rows.push_back(record);
            ++survey.row_count;
        }
        if (!stream.error().isEmpty()) {
            result.error = stream.error();
            return result;
        }
        if (stream.detection_failed() && attempt == 0) {
            // The start looked like one character set, later bytes are not.
            opened = stream.start(path, stream.fallback_encoding(), std::nullopt);
            continue;
        }
        survey.path = path;
        survey.encoding = stream.encoding();
        survey.dialect = stream.dialect();
        survey.headers = stream.headers();
        result.survey = std::move(survey);
        return result;
    }
    return result;
}

} // namespace brevlon
