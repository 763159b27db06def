#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace brevlon {

// Row numbers are the line of the file on which the record starts (the
// header being line 1), so they point at the source even after blank lines
// and cells that span lines.
struct ImportRowError {
    int row = 0;
    QString email; // the address cell as written
    QString message;
};

struct ImportDuplicate {
    int row = 0;
    QString email;
};

struct ImportResult {
    int total_rows = 0;
    int imported = 0;
    int skipped = 0; // empty addresses and duplicates
    int updated = 0; // duplicates whose name or tags were updated
    QList<ImportRowError> errors;
    QList<ImportDuplicate> duplicates;
};

} // namespace brevlon

Q_DECLARE_METATYPE(brevlon::ImportResult)
