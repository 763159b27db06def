/*
 * Defines the values an import inspection hands to its callers: the encodings and delimiters on
 * offer, a detection result, the facts about one file and a preview built around those facts. The
 * structs hold plain data, and their small helpers work out answers from the fields on each call.
 */
#pragma once

#include <QChar>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevlon {

enum class CsvEncoding { UTF_8, UTF_8_SIG, ISO_8859_1, WINDOWS_1252, UTF_16 };

// "utf-8", "utf-8-sig", "iso-8859-1", "windows-1252", "utf-16".
QString csv_encoding_value(CsvEncoding encoding);

enum class CsvDelimiter { COMMA, SEMICOLON, TAB, PIPE };

QChar csv_delimiter_value(CsvDelimiter delimiter);

struct EncodingDetectionResult {
    QString encoding;
    double confidence = 0.0; // 0.0-1.0
    std::optional<QString> language;
    bool is_confident() const { return confidence >= 0.8; }
};

struct CsvFileInfo {
    QString path;
    qint64 size_bytes = 0;
    QString encoding;
    double encoding_confidence = 0.0;
    QChar delimiter = QLatin1Char(',');
    bool has_header = false;
    int column_count = 0;
    qint64 estimated_row_count = 0;
    QStringList columns; // empty without a header

    double size_kb() const { return double(size_bytes) / 1024.0; }
    double size_mb() const { return double(size_bytes) / 1048576.0; }
    // Strictly more than 10 MiB: a file of exactly 10485760 bytes is not large yet.
    bool is_large() const { return size_mb() > 10.0; }
};

// One previewed row: (header, cell) in column order, so that two columns
// with the same header stay apart.
using CsvPreviewRow = QList<QPair<QString, QString>>;

struct CsvPreviewResult {
    CsvFileInfo file_info;
    QList<CsvPreviewRow> preview_rows;
    QStringList headers;
    std::optional<QString> error_message;
    // Decided by the message's presence alone: an empty preview still succeeds, and a message that
    // is set but empty counts as failure.
    bool success() const { return !error_message.has_value(); }
};

struct CsvParseError {
    int line_number = 0;
    QString message;
    std::optional<QString> raw_line;
};

} // namespace brevlon
