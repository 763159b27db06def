#pragma once

#include "analytics/EventAggregator.h"
#include "analytics/ExportFormat.h"
#include "analytics/ExportResult.h"

#include <optional>

namespace brevlon {

class Session;

// Analytics reports as files: one campaign's summary, its recipient list and
// a summary over all campaigns. Reads through the given session and writes
// nothing to it. Every CSV cell goes through CsvWriter (formula-like cells
// stay text); files are written through QSaveFile, so a failed export leaves
// any earlier file untouched. Never throws: failures come back as results.
class ReportExporter {
  public:
    explicit ReportExporter(Session& session) : session_(session), aggregator_(session) {}

    // PDF writes a plain-text summary beside the path, with ".txt" instead
    // of its extension; an existing file of that name is never replaced.
    ExportResult export_campaign_summary(qint64 campaign_id, const QString& file_path,
                                         ExportFormat format = ExportFormat::CSV);
    // Rows are streamed, so memory stays flat for any number of recipients.
    ExportResult export_recipient_list(qint64 campaign_id, const QString& file_path, bool include_status = true);
    // The range only appears in the header rows; the figures are not limited by it.
    ExportResult export_dashboard_summary(const QString& file_path, const std::optional<QDate>& start = std::nullopt,
                                          const std::optional<QDate>& end = std::nullopt);
    // The short campaign summary as CSV text; a null QString when the campaign does not exist.
    QString export_to_string(qint64 campaign_id);

  private:
    Session& session_;
    EventAggregator aggregator_;
};

} // namespace brevlon
