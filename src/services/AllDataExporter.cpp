/*
 * Reads all subscribers and all campaigns through the session's repositories, turns each non-empty
 * set into CSV text held in memory, and writes that text to a file in the given folder. Both sets
 * are read before the first file is written, so a failed read leaves the folder untouched. Each
 * finished file is added to the result at once, and success is set only after both steps. An
 * exception in between ends the run and comes back as the result's error text.
 */
#include "services/AllDataExporter.h"

#include "database/Session.h"
#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/CsvWriter.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QDir>
#include <QSaveFile>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.all_data_exporter"));

QString iso_or_empty(const std::optional<QDateTime>& value) {
    return value ? to_iso_text(*value) : QString();
}

QString iso_or_empty(const QDateTime& value) {
    return value.isValid() ? to_iso_text(value) : QString();
}

QString id_text(const std::optional<qint64>& id) {
    return id ? QString::number(*id) : QString();
}

// Written whole or not at all: a failed export leaves no half file behind.
void write_file(const QString& path, const QByteArray& data) {
    // QSaveFile writes to a temporary file and moves it to the final name in commit(); without a
    // commit the destructor discards it, and an existing file of that name stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    // A short write skips commit() through the short circuit, so truncated data does not replace
    // the target.
    if (file.write(data) != data.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

} // namespace

// The order must match the cells passed to add_row in export_all, since nothing checks one against
// the other.
const QStringList AllDataExporter::SUBSCRIBER_COLUMNS{"id",           "email",      "name",      "consent_given",
                                                      "consent_date", "created_at", "updated_at"};
const QStringList AllDataExporter::CAMPAIGN_COLUMNS{"id",         "name",      "subject",       "status",
                                                    "from_email", "from_name", "scheduled_for", "sent_at",
                                                    "created_at", "updated_at"};

QString AllDataExporter::timestamp_now() {
    // MM is the month and mm the minutes: 14:07:09 on 5 March 2024 gives 20240305_140709.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

AllDataExporter::Result AllDataExporter::export_all(Session& session, const QString& folder, const QString& timestamp) {
    Result result;
    try {
        const std::vector<Subscriber> subscribers = SubscriberRepository(session).get_all();
        const std::vector<Campaign> campaigns = CampaignRepository(session).get_all();
        const QDir dir(folder);

        if (!subscribers.empty()) {
            CsvWriter csv;
            csv.add_row(SUBSCRIBER_COLUMNS);
            for (const Subscriber& s : subscribers) {
                csv.add_row({id_text(s.id()), s.email(), s.name(),
                             s.consent_given() ? QStringLiteral("True") : QStringLiteral("False"),
                             iso_or_empty(s.consent_date()), iso_or_empty(s.created_at()),
                             iso_or_empty(s.updated_at())});
            }
            const QString name = QStringLiteral("subscribers_%1.csv").arg(timestamp);
            write_file(dir.filePath(name), csv.data());
            logger.info(
                QStringLiteral("Exported %1 subscribers to %2").arg(subscribers.size()).arg(dir.filePath(name)));
            // Recorded only once the file is committed. If the campaigns file then fails, the
            // result lists this file although success is false.
            result.files.append({name, static_cast<int>(subscribers.size())});
        }

        if (!campaigns.empty()) {
            CsvWriter csv;
            csv.add_row(CAMPAIGN_COLUMNS);
            for (const Campaign& c : campaigns) {
                csv.add_row({id_text(c.id()), c.name(), c.subject(), c.status(), c.from_email(), c.from_name(),
                             iso_or_empty(c.scheduled_for()), iso_or_empty(c.sent_at()), iso_or_empty(c.created_at()),
                             iso_or_empty(c.updated_at())});
            }
            const QString name = QStringLiteral("campaigns_%1.csv").arg(timestamp);
            write_file(dir.filePath(name), csv.data());
            logger.info(QStringLiteral("Exported %1 campaigns to %2").arg(campaigns.size()).arg(dir.filePath(name)));
            result.files.append({name, static_cast<int>(campaigns.size())});
        }
        // Two empty tables also get here: success with no files.
        result.success = true;
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Failed to export data: %1").arg(result.error));
    }
    return result;
}

} // namespace brevlon
