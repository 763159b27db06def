#pragma once

#include "services/import_export/ColumnMapping.h"
#include "services/import_export/CsvSurvey.h"

#include <optional>

namespace brevlon {

// How many rows of a file the "assume consent" choice would mark consented
// although the file itself does not say so. The file is read again, a piece
// at a time; null with the reason when it no longer reads.
class AssumedConsent {
  public:
    static std::optional<qint64> count(const CsvSurvey& file, const ColumnMapping& mapping, QString* error = nullptr);
};

} // namespace brevlon
