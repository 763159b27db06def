/*
 * Runs one export job from database to file and reports the outcome by signals. run() opens a
 * session and hands it to run_in(), which turns exceptions from export_rows() into the error
 * signal. export_rows() counts the subscribers, opens a QSaveFile, and sends the header and rows
 * through an ExportRowWriter into one buffer that is flushed as it fills. Segments arrive as
 * Subscriber objects, the other filters as database rows, so there are two cells() overloads that
 * must agree. Failure and cancellation both leave by exception before the file is committed.
 */
#include "services/import_export/ExportWorker.h"

#include "database/Database.h"
#include "database/Statement.h"
#include "repositories/SubscriberExportQuery.h"
#include "services/CsvWriter.h"
#include "services/import_export/ExportRowWriter.h"
#include "services/segmentation/SegmentService.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QElapsedTimer>
#include <QSaveFile>
#include <QThread>

#include <stdexcept>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.import_export.export_worker"));

// Carries a message for the user up to run_in(). The text is stored as UTF-8 and read back with
// fromUtf8(), so paths and addresses keep their non-ASCII characters.
class ExportFailure : public std::runtime_error {
  public:
    explicit ExportFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// SEGMENT would fall into the default and select everyone; export_rows() handles segments
// separately and does not call this for them.
SubscriberExportQuery::Which which_of(ExportFilter filter) {
    switch (filter) {
    case ExportFilter::CONSENTED:
        return SubscriberExportQuery::Which::CONSENTED;
    case ExportFilter::UNCONSENTED:
        return SubscriberExportQuery::Which::UNCONSENTED;
    default:
        return SubscriberExportQuery::Which::ALL;
    }
}

} // namespace

ExportWorker::ExportWorker(ExportJob job, QObject* parent) : QObject(parent), job_(std::move(job)) {}

// A stop can come from cancel() or from an interruption request on the thread that runs the
// export. When run() is called directly, that is the caller's own thread.
bool ExportWorker::stop_requested() const {
    return cancelled_ || QThread::currentThread()->isInterruptionRequested();
}

// A missing or invalid time gives empty text. Others are converted to UTC first, so 12:00 at UTC+2
// is written as 10:00:00.
QString ExportWorker::date_text(const std::optional<QDateTime>& value) {
    return value && value->isValid() ? value->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QStringList ExportWorker::cells(const Subscriber& s, const QList<ExportField>& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (ExportField field : fields) {
        switch (field) {
        case ExportField::EMAIL:
            out << s.email();
            break;
        case ExportField::NAME:
            out << CsvWriter::neutralise_formula(s.name());
            break;
        case ExportField::TAGS:
            out << CsvWriter::neutralise_formula(s.tags());
            break;
        case ExportField::CONSENT_STATUS:
            out << (s.consent_given() ? QStringLiteral("yes") : QStringLiteral("no"));
            break;
        case ExportField::CONSENT_DATE:
            out << date_text(s.consent_date());
            break;
        case ExportField::CREATED_AT:
            out << date_text(s.created_at());
            break;
        case ExportField::UPDATED_AT:
            out << date_text(s.updated_at());
            break;
        }
    }
    return out;
}

QString ExportWorker::stored_date_text(const QString& stored) {
    // The stored form is "yyyy-MM-dd HH:mm:ss" and a fraction: the file
    // shows it to the second. Any other form goes through the full parser.
    const auto canonical = [&stored] {
        // The length is tested first so that the indexes below stay in range. Only separators are
        // checked, which is enough to choose between cutting and parsing.
        if (stored.size() < 19 || stored[4] != QLatin1Char('-') || stored[10] != QLatin1Char(' ') ||
            stored[13] != QLatin1Char(':'))
            return false;
        if (stored.size() == 19)
            return true;
        if (stored[19] != QLatin1Char('.'))
            return false;
        for (qsizetype i = 20; i < stored.size(); ++i) {
            if (!stored[i].isDigit())
                return false;
        }
        return true;
    };
    if (stored.isEmpty())
        return QString();
    // "2024-03-05 10:20:30.123456" keeps its first 19 characters and loses the fraction without a
    // parse, which matters when every row has up to three dates.
    return canonical() ? stored.left(19) : date_text(from_db_text(stored));
}

// The column numbers follow the order of SubscriberExportQuery::ROW_COLUMNS and are repeated in
// ExportRowWriter::append; a change to that order has to reach both.
QStringList ExportWorker::cells(const Statement& row, const QList<ExportField>& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (ExportField field : fields) {
        switch (field) {
        case ExportField::EMAIL:
            out << row.text(0);
            break;
        case ExportField::NAME:
            out << CsvWriter::neutralise_formula(row.text(1));
            break;
        case ExportField::TAGS:
            out << CsvWriter::neutralise_formula(row.text(2));
            break;
        case ExportField::CONSENT_STATUS:
            out << (row.int64(3) != 0 ? QStringLiteral("yes") : QStringLiteral("no"));
            break;
        case ExportField::CONSENT_DATE:
            out << stored_date_text(row.text(4));
            break;
        case ExportField::CREATED_AT:
            out << stored_date_text(row.text(5));
            break;
        case ExportField::UPDATED_AT:
            out << stored_date_text(row.text(6));
            break;
        }
    }
    return out;
}

void ExportWorker::run() {
    try {
        std::unique_ptr<Session> session = Database::get_session();
        run_in(*session);
        session->close();
    } catch (const std::exception& e) {
        // Errors of the export itself were already reported in run_in(), so this handler serves a
        // session that cannot be opened or closed.
        const QString text = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Export error: %1").arg(text));
        emit error(text);
    }
}

void ExportWorker::run_in(Session& session) {
    try {
        export_rows(session);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Export error: %1").arg(text));
        emit error(text);
    }
}

void ExportWorker::export_rows(Session& session) {
    // Must come before the segment is loaded, because segment_id is dereferenced there without
    // another test.
    if (job_.filter == ExportFilter::SEGMENT && !job_.segment_id)
        throw ExportFailure(QStringLiteral("No segment selected"));

    // A segment is evaluated afresh; its members fit in memory as the
    // rule engine returns them. The other filters stream.
    std::vector<Subscriber> members;
    qint64 total = 0;
    if (job_.filter == ExportFilter::SEGMENT) {
        members = SegmentService(session).get_segment_members(*job_.segment_id, std::nullopt, 0, false);
        total = static_cast<qint64>(members.size());
    } else {
        total = SubscriberExportQuery(session).count(which_of(job_.filter));
    }
    // Nothing to write is not a success: no file is made.
    if (total == 0)
        throw ExportFailure(QStringLiteral("No subscribers match: nothing was exported"));

    // QSaveFile writes to a temporary file and replaces the target on commit(). Any exception
    // thrown below destroys it uncommitted, which discards the temporary file.
    QSaveFile file(job_.file_path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportFailure(QStringLiteral("Cannot create %1: %2").arg(job_.file_path, file.errorString()));

    static constexpr qsizetype FLUSH_BYTES = 1 << 20;
    const ExportRowWriter writer(job_.fields, job_.delimiter, job_.encoding);
    // The byte-order mark, if the encoding has one, enters the buffer before anything else and so
    // becomes the start of the file.
    QByteArray buffer = job_.encoding.preamble();
    buffer.reserve(FLUSH_BYTES + 4096);
    // The address is read only for a failure's message.
    auto check_row = [&](std::optional<QChar> bad, int row_number, auto&& email) {
        // This test must precede the flush: after a refused character the buffer ends in the
        // middle of a row.
        if (bad) {
            const QString where = row_number == 0 ? QStringLiteral("The header row")
                                                  : QStringLiteral("Row %1 (%2)").arg(row_number).arg(email());
            throw ExportFailure(QStringLiteral("%1 holds the character '%2' (U+%3), which %4 cannot represent")
                                    .arg(where, QString(*bad))
                                    .arg(bad->unicode(), 4, 16, QLatin1Char('0'))
                                    .arg(job_.encoding.name()));
        }
        // Checked after whole rows, so the buffer may pass the limit by one row; the extra 4096
        // bytes reserved above make room for a usual one.
        if (buffer.size() >= FLUSH_BYTES) {
            if (file.write(buffer) != buffer.size())
                throw ExportFailure(QStringLiteral("Cannot write %1: %2").arg(job_.file_path, file.errorString()));
            // resize(0) keeps the reserved memory for the next rows, where clear() would release
            // it.
            buffer.resize(0);
        }
    };

    if (job_.include_header) {
        QStringList headers;
        for (ExportField field : job_.fields)
            headers << export_field_header(field);
        // Row number 0 marks the header in a failure's message, so its address function is not
        // called.
        check_row(writer.append(headers, buffer), 0, [] { return QString(); });
    }

    int written = 0;
    QElapsedTimer since_progress;
    since_progress.start();
    auto visit = [&](auto&& append_row, auto&& email) {
        // Tested before the row is counted or appended, so a stop leaves no partial row. The
        // counter is raised before check_row(), which makes data rows count from 1 in messages.
        if (stop_requested())
            return false;
        ++written;
        check_row(append_row(), written, email);
        // Progress is limited by time, not by rows, so a fast export does not flood the receiver
        // with signals.
        if (since_progress.elapsed() >= PROGRESS_INTERVAL_MS) {
            emit progress(written, static_cast<int>(total));
            since_progress.restart();
        }
        return true;
    };
    if (job_.filter == ExportFilter::SEGMENT) {
        for (const Subscriber& subscriber : members)
            if (!visit([&] { return writer.append(cells(subscriber, job_.fields), buffer); },
                       [&subscriber] { return subscriber.email(); }))
                break;
    } else {
        // Passing the row itself lets the writer copy stored bytes when it can. Its address is
        // read from column 0 only if the row fails.
        SubscriberExportQuery(session).for_each_row(which_of(job_.filter), [&](const Statement& row) {
            return visit([&] { return writer.append(row, buffer); }, [&row] { return row.text(0); });
        });
    }
    // The loops end the same way for a stop as for the last row, so the request is tested again
    // here. One that arrives just after the last row still cancels the export.
    if (stop_requested()) {
        file.cancelWriting();
        throw ExportFailure(QStringLiteral("Export cancelled"));
    }
    // The count and the rows come from separate calls, so a total above zero does not prove that a
    // row was visited.
    if (written == 0) {
        file.cancelWriting();
        throw ExportFailure(QStringLiteral("No subscribers match: nothing was exported"));
    }
    // Writes what is left below the flush limit, then commits; commit() is skipped if that write
    // falls short. Success is signalled only after the target has been replaced.
    if (file.write(buffer) != buffer.size() || !file.commit())
        throw ExportFailure(QStringLiteral("Cannot write %1: %2").arg(job_.file_path, file.errorString()));
    // The last rows may have fallen within the progress interval, so the final count is sent here,
    // before finished.
    emit progress(written, static_cast<int>(total));
    logger.info(QStringLiteral("Exported %1 subscribers to %2").arg(written).arg(job_.file_path));
    emit finished(written);
}

} // namespace brevlon
