#pragma once

#include "services/import_export/ExportEncoding.h"
#include "services/import_export/ExportField.h"

#include <QObject>

#include <atomic>
#include <optional>

namespace brevlon {

class Session;
class Statement;
class Subscriber;

struct ExportJob {
    QString file_path;
    QList<ExportField> fields;
    ExportFilter filter = ExportFilter::ALL;
    QChar delimiter = QLatin1Char(',');
    ExportEncoding encoding;
    bool include_header = true;
    std::optional<qint64> segment_id;
};

// Writes subscribers to a CSV file: one row per subscriber, rows ended by
// CR LF, a cell quoted only when it holds the delimiter, a quote or a line
// break. Rows are read and written one at a time. The file is replaced only
// when the whole export succeeded, so a failure never leaves the user's
// earlier file truncated. Meant to be moved to a QThread of its own; run()
// may equally be called directly. It opens its own database session.
class ExportWorker : public QObject {
    Q_OBJECT

  public:
    static constexpr int PROGRESS_INTERVAL_MS = 50;

    explicit ExportWorker(ExportJob job, QObject* parent = nullptr);

    // Ends with finished or error; never throws.
    void run();
    void run_in(Session& session);
    // From any thread: stops after the row in hand; the file is not written.
    void cancel() { cancelled_ = true; }

    // A row's cells in field order; names and tags that a spreadsheet would
    // run as a formula get a leading apostrophe. Addresses stay as they are:
    // a leading + or - is valid in one.
    static QStringList cells(const Subscriber& subscriber, const QList<ExportField>& fields);
    static QString date_text(const std::optional<QDateTime>& value);
    // The same from a row of SubscriberExportQuery::ROW_COLUMNS, without
    // building the subscriber.
    static QStringList cells(const Statement& row, const QList<ExportField>& fields);
    // A stored UTC time as the file shows it; empty for none.
    static QString stored_date_text(const QString& stored);

  signals:
    void progress(int done, int total);
    void finished(int count);
    void error(const QString& message);

  private:
    bool stop_requested() const;
    void export_rows(Session& session);

    ExportJob job_;
    std::atomic<bool> cancelled_{false};
};

} // namespace brevlon
