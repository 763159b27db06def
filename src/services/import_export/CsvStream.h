#pragma once

#include "services/import_export/ChunkDecoder.h"
#include "services/import_export/CsvRecordParser.h"
#include "services/import_export/CsvSurvey.h"

#include <QFile>

#include <optional>

namespace brevlon {

// Reads a CSV file's records one at a time, holding one piece of the file
// (a few MiB of text) at a time rather than the whole file. The character
// set is chosen from the file's start as TextCharset does, the dialect
// sniffed from its first lines as CsvReader does; records come out padded
// or cut to the header's width, each with its source line.
class CsvStream {
  public:
    static constexpr qsizetype CHUNK_BYTES = 4 << 20;
    static constexpr qsizetype DETECTION_BYTES = 64 * 1024;

    // chunk_bytes: how much of the file is read at a time (small in tests).
    explicit CsvStream(qsizetype chunk_bytes = CHUNK_BYTES) : chunk_bytes_(chunk_bytes) {}

    // Chooses the character set and dialect and reads the header row; false
    // with error() when the file cannot be read that far.
    bool open(const QString& path);
    // The same with a character set and dialect found before.
    bool open(const QString& path, const QString& encoding, const CsvDialect& dialect);

    // The next data row; false at the end or on an error (error() is then
    // set: an unterminated quote names its line).
    bool next(CsvRecord& record);

    const QStringList& headers() const { return headers_; }
    const QString& encoding() const { return encoding_; }
    const CsvDialect& dialect() const { return dialect_; }
    const QString& error() const { return error_; }
    // The detected character set did not fit bytes met later; they were read
    // as replacement characters. fallback_encoding() fits them.
    bool detection_failed() const { return detected_ && decoder_ && decoder_->has_error(); }
    QString fallback_encoding() const { return fallback_; }

    // Reads the whole file once: its header, first rows and row count. A
    // file whose later bytes do not fit the character set chosen from its
    // start is read again in one that fits them.
    static CsvSurveyResult survey(const QString& path, int preview_rows, qsizetype chunk_bytes = CHUNK_BYTES);

  private:
    bool start(const QString& path, const std::optional<QString>& encoding, const std::optional<CsvDialect>& dialect);
    // Appends the next piece of the file to the text; false at its end.
    bool read_more();
    // The next record (header or data), or false at the end or on an error.
    bool next_record(CsvRecord& record);

    qsizetype chunk_bytes_;
    QFile file_;
    bool at_end_ = false;
    bool detected_ = false;
    std::optional<ChunkDecoder> decoder_;
    std::optional<CsvRecordParser> parser_;
    QString text_;
    qsizetype pos_ = 0;
    QByteArray bytes_;
    QStringList headers_;
    QString encoding_;
    QString fallback_;
    CsvDialect dialect_;
    QString error_;
};

} // namespace brevlon
