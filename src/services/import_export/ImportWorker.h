#pragma once

#include "services/import_export/ColumnMapping.h"
#include "services/import_export/CsvStream.h"
#include "services/import_export/CsvSurvey.h"
#include "services/import_export/CsvTable.h"
#include "services/import_export/ImportOptions.h"
#include "services/import_export/ImportResult.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace brevlon {

class NewSubscriberInserter;
class Session;

// Imports the rows of a CSV file as subscribers, read from the file as the
// run goes (or given in memory). Meant to be moved to
// a QThread of its own and started from its started signal; run() may
// equally be called directly. It opens its own database session. Each row is
// written under a savepoint, so a failed row leaves nothing behind; the run
// is committed once at the end, and a cancel rolls all of it back.
class ImportWorker : public QObject {
    Q_OBJECT

  public:
    static constexpr int PROGRESS_INTERVAL_MS = 50;

    ImportWorker(QStringList headers, std::vector<CsvRecord> rows, ColumnMapping mapping, ImportOptions options,
                 QObject* parent = nullptr);
    // Reads the surveyed file again in its character set and dialect; its
    // first rows are not used. A file whose header changed since, or that no
    // longer reads to its end, fails the run.
    ImportWorker(CsvSurvey file, ColumnMapping mapping, ImportOptions options, QObject* parent = nullptr);
    ~ImportWorker() override;

    // How much of the file is read at a time.
    void set_chunk_bytes(qsizetype bytes) { chunk_bytes_ = bytes; }

    // Ends with finished or error; never throws.
    void run();
    // The same over a session the caller gives (it is committed or rolled
    // back here, not closed).
    void run_in(Session& session);
    // From any thread: stops after the row in hand and rolls the run back.
    void cancel() { cancelled_ = true; }

  signals:
    void progress(int done, int total);
    void finished(const brevlon::ImportResult& result);
    void error(const QString& message);

  private:
    enum class RowOutcome { IMPORTED, UPDATED, DUPLICATE, EMPTY, FAILED, FATAL };

    bool stop_requested() const;
    RowOutcome import_row(Session& session, const CsvRecord& record, ImportResult& result, QString& fatal);
    RowOutcome database_failure(Session& session, bool in_savepoint, const CsvRecord& record, const QString& email_cell,
                                const std::exception& e, ImportResult& result, QString& fatal);
    void note_tags(const QStringList& tags);
    void update_tag_list(Session& session);

    QStringList headers_;
    QList<int> withdrawal_columns_;
    std::vector<CsvRecord> rows_;
    std::optional<CsvSurvey> file_;
    qsizetype chunk_bytes_ = CsvStream::CHUNK_BYTES;
    ColumnMapping mapping_;
    ImportOptions options_;
    std::atomic<bool> cancelled_{false};
    QStringList tags_seen_;
    std::unique_ptr<NewSubscriberInserter> inserter_; // for the length of a run
};

} // namespace brevlon
