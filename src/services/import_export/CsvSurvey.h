#pragma once

#include "services/import_export/CsvTable.h"

namespace brevlon {

// A CSV file checked from start to end without keeping its rows: how to
// read it again (path, character set, dialect), its header, its first rows
// for a preview and how many data rows it holds.
struct CsvSurvey {
    QString path;
    QString encoding;
    CsvDialect dialect;
    QStringList headers;
    std::vector<CsvRecord> first_rows;
    qint64 row_count = 0;
};

struct CsvSurveyResult {
    std::optional<CsvSurvey> survey;
    QString error;
    bool ok() const { return survey.has_value(); }
};

} // namespace brevlon
