#pragma once

#include "services/import_export/ColumnMapping.h"
#include "services/import_export/CsvTable.h"
#include "services/import_export/ImportOptions.h"

#include <QDateTime>

namespace brevlon {

// What one CSV record says about a subscriber, before any check of the
// address: the cells read through the mapping and the consent rules.
struct ImportRow {
    QString email_cell; // as in the file
    QString address;    // trimmed, lower-cased
    std::optional<QString> name;
    std::optional<QStringList> tags; // set only when a tags cell holds something
    bool consent = false;
    std::optional<QDateTime> consent_date; // with consent only

    // now is the time a consent without an opt-in time is dated.
    static ImportRow from(const CsvRecord& record, const QStringList& headers, const ColumnMapping& mapping,
                          const ImportOptions& options, const QDateTime& now);
    // The same with the columns whose header speaks of leaving found once
    // for the whole file (withdrawal_columns(headers)).
    static ImportRow from(const CsvRecord& record, const QList<int>& withdrawal_columns, const ColumnMapping& mapping,
                          const ImportOptions& options, const QDateTime& now);
    static QList<int> withdrawal_columns(const QStringList& headers);

    // "yes", "true", "1", "subscribed" (any case, trimmed).
    static bool is_yes(const QString& cell);
    // An opt-in time in a form other tools write; null when unreadable.
    static std::optional<QDateTime> parse_time(const QString& cell);
    // This application's exports put an apostrophe before a cell that a
    // spreadsheet would run as a formula; importing takes it off again.
    static QString without_formula_guard(const QString& cell);
};

} // namespace brevlon
