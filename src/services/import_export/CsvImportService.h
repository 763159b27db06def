#pragma once

#include "services/import_export/CsvImportTypes.h"

#include <QByteArray>

#include <array>
#include <vector>

namespace brevlon {

// Inspects a CSV file before an import: file checks, character set,
// delimiter, header and a preview. Keeps no state; every failure comes back
// as a result (an empty optional with the reason, or an error message).
class CsvImportService {
  public:
    static constexpr qint64 DETECTION_SAMPLE_SIZE = 10240;
    static constexpr int PREVIEW_ROW_COUNT = 10;
    static constexpr qint64 MAX_FILE_SIZE = 52428800;
    static constexpr std::array<CsvEncoding, 5> SUPPORTED_ENCODINGS = {CsvEncoding::UTF_8, CsvEncoding::UTF_8_SIG,
                                                                       CsvEncoding::ISO_8859_1,
                                                                       CsvEncoding::WINDOWS_1252, CsvEncoding::UTF_16};
    static constexpr std::array<CsvDelimiter, 4> SUPPORTED_DELIMITERS = {CsvDelimiter::COMMA, CsvDelimiter::SEMICOLON,
                                                                         CsvDelimiter::TAB, CsvDelimiter::PIPE};

    struct FileCheck {
        bool valid = false;
        QString message; // empty when valid
    };

    CsvImportService();

    FileCheck validate_file(const QString& path) const;
    std::optional<EncodingDetectionResult> detect_encoding(const QString& path, QString* error = nullptr) const;
    // Comma when the file has no lines or no candidate occurs.
    std::optional<QChar> detect_delimiter(const QString& path, const QString& encoding = QStringLiteral("utf-8"),
                                          QString* error = nullptr) const;
    static bool detect_header(const std::vector<QStringList>& rows);
    std::optional<CsvFileInfo> get_file_info(const QString& path, const std::optional<QString>& encoding = {},
                                             const std::optional<QChar>& delimiter = {},
                                             QString* error = nullptr) const;
    CsvPreviewResult get_preview(const QString& path, const std::optional<QString>& encoding = {},
                                 const std::optional<QChar>& delimiter = {}, const std::optional<bool>& has_header = {},
                                 int row_count = PREVIEW_ROW_COUNT) const;

    // The delimiter with the best mean count per line, damped by how much
    // the count varies between lines.
    static QChar score_delimiter(const QStringList& lines);

  private:
    // Up to max_rows records from the file's start, decoded leniently.
    std::optional<std::vector<QStringList>> read_rows(const QString& path, const QString& encoding, QChar delimiter,
                                                      int max_rows, QString* error) const;
};

} // namespace brevlon
