/*
 * Reads the selected subscribers from the database into memory and hands them to
 * SubscriberExportService, which writes the file. Failures come back as an ExportResult with a
 * message: run() turns exceptions from the query into one, and run_in_own_session() does the same
 * for opening and closing its session around run().
 */
#include "services/import_export/ScopedSubscriberExport.h"

#include "database/Database.h"
#include "database/Session.h"
#include "repositories/SubscriberExportQuery.h"
#include "services/import_export/SubscriberExportService.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.import_export.scoped_subscriber_export"));

ExportResult failed(const QString& message) {
    ExportResult result;
    result.error_message = message;
    return result;
}

} // namespace

ExportResult ScopedSubscriberExport::run(Session& session, const SubscriberSelection& selection,
                                         const ExportOptions& options) {
    // Checked before the query, so a missing path costs no database read.
    if (!options.file_path || options.file_path->isEmpty())
        return failed(QStringLiteral("No destination file chosen"));
    std::vector<SubscriberRecord> records;
    // Covers the reading alone; problems with the file are reported by export_to_csv in its
    // result.
    try {
        SubscriberExportQuery(session).for_each(selection, [&records](const Subscriber& subscriber) {
            records.push_back({subscriber.email(), subscriber.name(), subscriber.get_tags(), subscriber.consent_given(),
                               subscriber.consent_date()});
            return true;
        });
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Export error: %1").arg(QString::fromUtf8(e.what())));
        return failed(QString::fromUtf8(e.what()));
    }
    // An export of nobody would leave a file that looks like a finished one.
    if (records.empty())
        return failed(QStringLiteral("No subscribers to export"));
    // The list is complete by now, so its size serves as the exact total.
    return SubscriberExportService().export_to_csv(records, *options.file_path, int(records.size()), options.columns,
                                                   options.include_header);
}

ExportResult ScopedSubscriberExport::run_in_own_session(const SubscriberSelection& selection,
                                                        const ExportOptions& options) {
    try {
        std::unique_ptr<Session> session = Database::get_session();
        // A failed query does not throw out of run(), so the session is closed on that path too.
        ExportResult result = run(*session, selection, options);
        session->close();
        return result;
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Export error: %1").arg(QString::fromUtf8(e.what())));
        return failed(QString::fromUtf8(e.what()));
    }
}

} // namespace brevlon
