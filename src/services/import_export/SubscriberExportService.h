#pragma once

#include "services/import_export/SubscriberExportTypes.h"

#include <atomic>
#include <functional>
#include <vector>

namespace brevlon {

// Writes subscriber records to a UTF-8 CSV file (with a byte-order mark, so
// spreadsheets read it as UTF-8) with a fixed column set. The file is
// replaced only when the export completed; cancelled or failed exports leave
// any earlier file as it was.
class SubscriberExportService {
  public:
    using ProgressCallback = std::function<void(const ExportProgress&)>;

    static constexpr int PROGRESS_UPDATE_INTERVAL = 100;
    static const QStringList CSV_HEADERS;
    static const QStringList COLUMN_IDS; // one per header
    static constexpr const char* DATE_FORMAT = "yyyy-MM-dd HH:mm:ss";

    explicit SubscriberExportService(ProgressCallback progress = {});

    ExportResult export_to_csv(const std::vector<SubscriberRecord>& records, const QString& file_path,
                               int total_count = 0);
    // Only the given column ids ("email", "name", "tags", "consent_status",
    // "consent_date"), in that fixed order, with or without the header row.
    ExportResult export_to_csv(const std::vector<SubscriberRecord>& records, const QString& file_path, int total_count,
                               const QStringList& columns, bool include_header);
    // From any thread; checked before each record.
    void cancel();
    bool is_cancelled() const { return cancelled_; }

    // prefix + "_" + today's local date + ".csv".
    static QString generate_default_filename(const QString& prefix = QStringLiteral("subscribers"));

  private:
    ProgressCallback progress_;
    std::atomic<bool> cancelled_{false};
};

} // namespace brevlon
