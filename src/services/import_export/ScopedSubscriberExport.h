#pragma once

#include "repositories/SubscriberSelection.h"
#include "services/import_export/SubscriberExportTypes.h"

namespace brevlon {

class Session;

// Carries out an export the subscriber page asked for: the chosen
// subscribers are read in id order and written by SubscriberExportService
// with the chosen columns.
class ScopedSubscriberExport {
  public:
    static ExportResult run(Session& session, const SubscriberSelection& selection, const ExportOptions& options);
    // For a worker thread: opens a session of its own for the run.
    static ExportResult run_in_own_session(const SubscriberSelection& selection, const ExportOptions& options);
};

} // namespace brevlon
