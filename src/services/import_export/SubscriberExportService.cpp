/*
 * Writes subscriber records to a CSV file, all or nothing. The chosen columns become positions,
 * each record is built as a full row and cut down to those positions, and the bytes gather in a
 * buffer that is written out in pieces. QSaveFile keeps them in a temporary file until commit(),
 * so a cancelled or failed export leaves a file already at the destination untouched. The progress
 * callback and the cancel flag are shared by the runs of one service object.
 */
#include "services/import_export/SubscriberExportService.h"

#include "services/CsvWriter.h"
#include "utils/Logger.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.import_export.subscriber_export_service"));

QByteArray row_bytes(const QStringList& cells) {
    QStringList fields;
    // Quoted before the join, since a tags cell holds commas of its own that must not split it.
    for (const QString& cell : cells)
        fields << CsvWriter::quoted(cell, QLatin1Char(','));
    return (fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace

QString export_scope_value(ExportScope scope) {
    switch (scope) {
    case ExportScope::SELECTED:
        return QStringLiteral("selected");
    case ExportScope::FILTERED:
        return QStringLiteral("filtered");
    case ExportScope::ALL:
        return QStringLiteral("all");
    }
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // warn when a new scope is not handled.
    return QString();
}

// These headers, COLUMN_IDS and the cells built in export_to_csv are matched by position. A new
// column must go to the same place in all three.
const QStringList SubscriberExportService::CSV_HEADERS{"Email", "Name", "Tags", "Consent Status", "Opt-in Date"};
const QStringList SubscriberExportService::COLUMN_IDS{"email", "name", "tags", "consent_status", "consent_date"};

SubscriberExportService::SubscriberExportService(ProgressCallback progress) : progress_(std::move(progress)) {}

void SubscriberExportService::cancel() {
    // Takes effect between two records of a running export, which then discards its output.
    cancelled_ = true;
    logger.debug(QStringLiteral("Export cancellation requested"));
}

QString SubscriberExportService::generate_default_filename(const QString& prefix) {
    return QStringLiteral("%1_%2.csv").arg(prefix, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

ExportResult SubscriberExportService::export_to_csv(const std::vector<SubscriberRecord>& records,
                                                    const QString& file_path, int total_count) {
    return export_to_csv(records, file_path, total_count, COLUMN_IDS, true);
}

ExportResult SubscriberExportService::export_to_csv(const std::vector<SubscriberRecord>& records,
                                                    const QString& file_path, int total_count,
                                                    const QStringList& columns, bool include_header) {
    // Follows the order of COLUMN_IDS, not the caller's: {"tags", "email"} gives positions 0 and
    // 2, so Email comes before Tags. Unknown ids are ignored and repeated ones count once.
    QList<int> chosen;
    for (int i = 0; i < COLUMN_IDS.size(); ++i) {
        if (columns.contains(COLUMN_IDS[i]))
            chosen << i;
    }
    const auto pick = [&chosen](const QStringList& cells) {
        QStringList out;
        for (const int i : chosen)
            out << cells[i];
        return out;
    };
    // Cleared so that the service can be used again after a cancelled run.
    cancelled_ = false;
    QElapsedTimer clock;
    clock.start();
    logger.info(QStringLiteral("Starting CSV export to: %1").arg(file_path));
    ExportResult result;
    result.file_path = file_path;

    QSaveFile file(file_path);
    auto fail = [&](const QString& reason) {
        file.cancelWriting();
        // An existing destination that cannot be written also counts as a refused permission, even
        // when the device reports another kind of error.
        const bool refused = file.error() == QFileDevice::PermissionsError ||
                             (QFileInfo::exists(file_path) && !QFileInfo(file_path).isWritable());
        if (refused) {
            result.error_message = QStringLiteral("Permission denied: %1").arg(file_path);
            logger.error(QStringLiteral("Permission denied writing to %1: %2").arg(file_path, reason));
        } else {
            result.error_message = QStringLiteral("File error: %1").arg(reason);
            logger.error(QStringLiteral("OS error writing to %1: %2").arg(file_path, reason));
        }
        result.duration_seconds = clock.elapsed() / 1000.0;
        return result;
    };
    // Tested before the file is opened, so nothing is created for an empty choice.
    if (chosen.isEmpty()) {
        // A file of empty lines would look like an export of nobody.
        result.error_message = QStringLiteral("No columns selected");
        return result;
    }
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());

    // The UTF-8 byte order mark, by which spreadsheets recognise the encoding of names with
    // accents.
    QByteArray data("\xEF\xBB\xBF");
    if (include_header)
        data += row_bytes(pick(CSV_HEADERS));
    int written = 0;
    // A total of zero or less falls back to the number of records, so progress has a usable total.
    const int total = total_count > 0 ? total_count : static_cast<int>(records.size());
    for (const SubscriberRecord& record : records) {
        if (cancelled_)
            break;
        // Names and tags that a spreadsheet would run stay text; addresses
        // are left alone (a leading + or - is valid in one).
        data += row_bytes(
            pick({record.email, CsvWriter::neutralise_formula(record.name),
                  CsvWriter::neutralise_formula(record.tags.join(QStringLiteral(", "))),
                  record.consent_given ? QStringLiteral("Yes") : QStringLiteral("No"),
                  record.consent_date ? record.consent_date->toString(QLatin1String(DATE_FORMAT)) : QString()}));
        ++written;
        if (written % PROGRESS_UPDATE_INTERVAL == 0 && progress_)
            progress_({total, written, record.email, false});
        // Written out once 65536 bytes have gathered, which avoids a write per row and keeps the
        // buffer small. What remains after the loop is written just before the commit.
        if (data.size() >= (1 << 16)) {
            if (file.write(data) != data.size())
                return fail(file.errorString());
            data.clear();
        }
    }
    // Reports the rows since the last interval, and a cancel. It comes before the commit, so
    // success is known only from the result.
    if (progress_)
        progress_({total, written, QString(), bool(cancelled_)});
    result.record_count = written;
    if (cancelled_) {
        file.cancelWriting();
        result.error_message = QStringLiteral("Export cancelled by user");
        result.duration_seconds = clock.elapsed() / 1000.0;
        logger.warning(QStringLiteral("CSV export cancelled after %1 records").arg(written));
        return result;
    }
    // The commit is tried only when the last bytes were taken in full; it is the step that puts
    // the new file in place of the old.
    if (file.write(data) != data.size() || !file.commit())
        return fail(file.errorString());
    result.success = true;
    result.duration_seconds = clock.elapsed() / 1000.0;
    logger.info(QStringLiteral("CSV export completed: %1 records in %2 seconds")
                    .arg(written)
                    .arg(result.duration_seconds, 0, 'f', 2));
    return result;
}

} // namespace brevlon
