#include "services/import_export/ImportWorker.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/PragmaOverride.h"
#include "database/TransactionGuard.h"
#include "models/ValidationError.h"
#include "repositories/NewSubscriberInserter.h"
#include "repositories/SubscriberRepository.h"
#include "repositories/TagRepository.h"
#include "services/import_export/ImportRow.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QElapsedTimer>
#include <QThread>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.import_export.import_worker"));

const QString SAVEPOINT = QStringLiteral("SAVEPOINT import_row");
const QString RELEASE = QStringLiteral("RELEASE import_row");
const QString ROLLBACK_TO = QStringLiteral("ROLLBACK TO import_row");

// Settings for the length of one import run, then the session's own again.
// A large file's rows land all over the address index: with SQLite's small
// default page cache those pages are written out and read back many times
// before the one commit. Each row's statement also keeps a journal of the
// pages it changes, so that a failed row can be undone alone; once that
// journal has spilled to a temporary file it stays there, and every later row
// then writes its pages to disk. Kept in memory it is only copied.
class ImportRunSettings {
  public:
    static constexpr int KIB = 64 * 1024;

    explicit ImportRunSettings(Session& session)
        : cache_(session, QStringLiteral("cache_size"), QStringLiteral("-%1").arg(KIB)),
          temp_store_(session, QStringLiteral("temp_store"), QStringLiteral("MEMORY")) {}

  private:
    PragmaOverride cache_;
    PragmaOverride temp_store_;
};

} // namespace

ImportWorker::ImportWorker(QStringList headers, std::vector<CsvRecord> rows, ColumnMapping mapping,
                           ImportOptions options, QObject* parent)
    : QObject(parent), headers_(std::move(headers)), withdrawal_columns_(ImportRow::withdrawal_columns(headers_)),
      rows_(std::move(rows)), mapping_(std::move(mapping)), options_(options) {
    qRegisterMetaType<ImportResult>();
}

ImportWorker::ImportWorker(CsvSurvey file, ColumnMapping mapping, ImportOptions options, QObject* parent)
    : QObject(parent), headers_(file.headers), withdrawal_columns_(ImportRow::withdrawal_columns(headers_)),
      mapping_(std::move(mapping)), options_(options) {
    file.first_rows.clear();
    file_ = std::move(file);
    qRegisterMetaType<ImportResult>();
}

ImportWorker::~ImportWorker() = default;

bool ImportWorker::stop_requested() const {
    return cancelled_ || QThread::currentThread()->isInterruptionRequested();
}

void ImportWorker::run() {
    try {
        std::unique_ptr<Session> session = Database::get_session();
        run_in(*session);
        session->close();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Import failed: %1").arg(text));
        emit error(QStringLiteral("Database error: %1").arg(text));
    }
}

ImportWorker::RowOutcome ImportWorker::import_row(Session& session, const CsvRecord& record, ImportResult& result,
                                                  QString& fatal) {
    const ImportRow row = ImportRow::from(record, withdrawal_columns_, mapping_, options_, utc_now());
    if (row.address.isEmpty()) {
        ++result.skipped;
        return RowOutcome::EMPTY;
    }
    SubscriberRepository repository(session);
    if (!options_.update_existing) {
        // One statement per row: SQLite undoes a failed statement whole, so
        // a failed row leaves nothing behind without a savepoint of its own.
        try {
            Subscriber subscriber(row.address, row.name.value_or(QString()), row.consent, row.consent_date);
            if (row.tags)
                subscriber.set_tags(*row.tags);
            if (!inserter_->insert(subscriber)) {
                result.duplicates.append({record.line, row.address});
                ++result.skipped;
                return RowOutcome::DUPLICATE;
            }
            if (row.tags)
                note_tags(*row.tags);
            ++result.imported;
            return RowOutcome::IMPORTED;
        } catch (const ValidationError& e) {
            result.errors.append({record.line, row.email_cell, e.message()});
            return RowOutcome::FAILED;
        } catch (const std::exception& e) {
            return database_failure(session, false, record, row.email_cell, e, result, fatal);
        }
    }
    // Updating an existing subscriber reads and writes: under a savepoint.
    auto exec = [&session](const QString& sql) { session.execute(sql); };
    exec(SAVEPOINT);
    try {
        if (std::optional<Subscriber> existing = repository.find_by_email(row.address)) {
            result.duplicates.append({record.line, row.address});
            ++result.skipped;
            bool changed = false;
            if (row.name && *row.name != existing->name()) {
                existing->set_name(*row.name);
                changed = true;
            }
            if (row.tags) {
                for (const QString& tag : *row.tags)
                    changed = existing->add_tag(tag) || changed;
            }
            if (changed) {
                if (row.tags)
                    note_tags(*row.tags);
                repository.update(*existing);
                ++result.updated;
            }
            exec(RELEASE);
            return changed ? RowOutcome::UPDATED : RowOutcome::DUPLICATE;
        }
        Subscriber subscriber(row.address, row.name.value_or(QString()), row.consent, row.consent_date);
        if (row.tags) {
            subscriber.set_tags(*row.tags);
            note_tags(*row.tags);
        }
        repository.insert_if_new(subscriber);
        exec(RELEASE);
        ++result.imported;
        return RowOutcome::IMPORTED;
    } catch (const ValidationError& e) {
        exec(ROLLBACK_TO);
        exec(RELEASE);
        result.errors.append({record.line, row.email_cell, e.message()});
        return RowOutcome::FAILED;
    } catch (const std::exception& e) {
        return database_failure(session, true, record, row.email_cell, e, result, fatal);
    }
}

// A full disk or an I/O error may have ended the whole transaction: then
// none of the rows counted so far is stored and the run must end.
ImportWorker::RowOutcome ImportWorker::database_failure(Session& session, bool in_savepoint, const CsvRecord& record,
                                                        const QString& email_cell, const std::exception& e,
                                                        ImportResult& result, QString& fatal) {
    const QString text = QString::fromUtf8(e.what());
    logger.error(QStringLiteral("Import error at row %1: %2").arg(record.line).arg(text));
    if (!session.in_transaction()) {
        fatal = text;
        return RowOutcome::FATAL;
    }
    if (in_savepoint) {
        try {
            session.execute(ROLLBACK_TO);
            session.execute(RELEASE);
        } catch (const std::exception& again) {
            fatal = QString::fromUtf8(again.what());
            return RowOutcome::FATAL;
        }
    }
    result.errors.append({record.line, email_cell, text});
    return RowOutcome::FAILED;
}

void ImportWorker::note_tags(const QStringList& tags) {
    for (const QString& tag : tags)
        if (!tags_seen_.contains(tag, Qt::CaseInsensitive))
            tags_seen_ << tag;
}

// Imported tags join the master list with their counts. A tag the list
// does not accept as a name (a leading @, say) stays on its subscribers
// and is left out of the list; it never fails the import.
void ImportWorker::update_tag_list(Session& session) {
    TagRepository tags(session);
    for (const QString& name : tags_seen_) {
        try {
            tags.get_or_create(name);
        } catch (const ValidationError& e) {
            logger.warning(QStringLiteral("Tag \"%1\" not added to the tag list: %2").arg(name, e.message()));
        }
    }
    tags.recalculate_all_usage_counts();
}

void ImportWorker::run_in(Session& session) {
    ImportResult result;
    if (!mapping_.has(SubscriberField::EMAIL)) {
        emit error(QStringLiteral("No email column mapped"));
        return;
    }
    std::optional<CsvStream> stream;
    if (file_) {
        stream.emplace(chunk_bytes_);
        if (!stream->open(file_->path, file_->encoding, file_->dialect)) {
            emit error(QStringLiteral("Cannot read %1: %2").arg(file_->path, stream->error()));
            return;
        }
        if (stream->headers() != headers_) {
            emit error(QStringLiteral("The file %1 has changed since it was loaded").arg(file_->path));
            return;
        }
    }
    // Known in advance for rows in memory or a surveyed file; the result
    // counts the rows actually read.
    const qint64 expected = file_ ? file_->row_count : qint64(rows_.size());
    std::size_t index = 0;
    CsvRecord streamed;
    auto next_record = [&]() -> const CsvRecord* {
        if (stream)
            return stream->next(streamed) ? &streamed : nullptr;
        return index < rows_.size() ? &rows_[index++] : nullptr;
    };

    logger.info(QStringLiteral("Importing %1 rows").arg(expected));
    const ImportRunSettings run_settings(session);
    TransactionGuard guard(session, QStringLiteral("CSV import"));
    // Gone before the guard ends the transaction.
    struct InserterScope {
        std::unique_ptr<NewSubscriberInserter>& inserter;
        ~InserterScope() { inserter.reset(); }
    } inserter_scope{inserter_};
    try {
        inserter_ = std::make_unique<NewSubscriberInserter>(session);
        // The savepoints nest inside one transaction; released at the top
        // level they would commit each row on its own.
        if (!session.in_transaction())
            session.connection().exec(QStringLiteral("BEGIN IMMEDIATE"));

        QElapsedTimer since_progress;
        since_progress.start();
        int done = 0;
        while (const CsvRecord* record = next_record()) {
            if (stop_requested()) {
                guard.rollback();
                logger.info(
                    QStringLiteral("Import cancelled after %1 of %2 rows; nothing kept").arg(done).arg(expected));
                emit error(QStringLiteral("Import cancelled"));
                return;
            }
            QString fatal;
            if (import_row(session, *record, result, fatal) == RowOutcome::FATAL) {
                guard.rollback();
                emit error(QStringLiteral("Database error: %1").arg(fatal));
                return;
            }
            ++done;
            if (since_progress.elapsed() >= PROGRESS_INTERVAL_MS) {
                emit progress(done, static_cast<int>(std::max<qint64>(done, expected)));
                since_progress.restart();
            }
        }
        if (stream && !stream->error().isEmpty()) {
            // Rows before the fault are not kept either: the file is taken whole or not at all.
            guard.rollback();
            logger.error(QStringLiteral("Import stopped: %1").arg(stream->error()));
            emit error(QStringLiteral("Error reading %1: %2").arg(file_->path, stream->error()));
            return;
        }
        result.total_rows = done;
        if (!tags_seen_.isEmpty())
            update_tag_list(session);
        guard.commit();
        emit progress(done, done);
    } catch (const std::exception& e) {
        guard.rollback();
        const QString text = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Import failed: %1").arg(text));
        emit error(QStringLiteral("Database error: %1").arg(text));
        return;
    }
    logger.info(QStringLiteral("Import finished: %1 imported, %2 skipped, %3 errors")
                    .arg(result.imported)
                    .arg(result.skipped)
                    .arg(result.errors.size()));
    emit finished(result);
}

} // namespace brevlon
