/*
 * Reads a CSV file record by record and counts the rows that have consent only because it is
 * assumed.
 */
#include "services/import_export/AssumedConsent.h"

#include "services/import_export/CsvStream.h"
#include "services/import_export/ImportRow.h"
#include "utils/DateTimeText.h"

namespace brevlon {

std::optional<qint64> AssumedConsent::count(const CsvSurvey& file, const ColumnMapping& mapping, QString* error) {
    CsvStream stream;
    if (!stream.open(file.path, file.encoding, file.dialect)) {
        if (error)
            *error = stream.error();
        return std::nullopt;
    }
    const QList<int> withdrawal = ImportRow::withdrawal_columns(stream.headers());
    const QDateTime now = utc_now();
    qint64 count = 0;
    CsvRecord record;
    while (stream.next(record)) {
        // Each record is read twice, with the first flag on and then off; it counts when it has an
        // address and its consent disappears without the flag.
        const ImportRow with = ImportRow::from(record, withdrawal, mapping, {true, false}, now);
        if (with.address.isEmpty() || !with.consent)
            continue;
        if (!ImportRow::from(record, withdrawal, mapping, {false, false}, now).consent)
            ++count;
    }
    // The loop also ends when reading fails, so a partial count is dropped.
    if (!stream.error().isEmpty()) {
        if (error)
            *error = stream.error();
        return std::nullopt;
    }
    return count;
}

} // namespace brevlon
