/*
 * Plain value types that carry a subscriber export from request to result: which rows and columns
 * to write, the records themselves, progress reports and the outcome. The options type is declared
 * to Qt's meta-type system so that it can be held in a QVariant.
 */
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace brevlon {

enum class ExportFormat { CSV };

enum class ExportScope { SELECTED, FILTERED, ALL };

QString export_scope_value(ExportScope scope);

struct ExportProgress {
    int total = 0;
    int processed = 0;
    QString current_email;
    bool cancelled = false;
    // A total of 0 gives 0.0 rather than a division by zero; 50 of 200 gives 25.0.
    double percentage() const { return total == 0 ? 0.0 : double(processed) / total * 100.0; }
};

struct ExportResult {
    bool success = false;
    std::optional<QString> file_path;
    int record_count = 0;
    QString error_message;
    double duration_seconds = 0.0;
};

// One subscriber as the export service writes it; plain values only.
struct SubscriberRecord {
    QString email;
    QString name;
    QStringList tags;
    bool consent_given = false;
    std::optional<QDateTime> consent_date;
};

struct ExportOptions {
    ExportScope scope = ExportScope::ALL;
    QStringList columns; // "email", "name", "tags", "consent_status", "consent_date"
    bool include_header = true;
    std::optional<QString> file_path;
};

} // namespace brevlon

Q_DECLARE_METATYPE(brevlon::ExportOptions)
