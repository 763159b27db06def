/*
 * Builds analytics reports as CSV or plain text and writes them to disk. The file exports read the
 * campaign data and metrics through one session, format them with the small helpers below, and
 * send the bytes through ReportFile, whose commit() is what puts the finished file in place. Small
 * reports are built in memory and go through write_whole(), while the recipient list is written in
 * chunks. Metrics come straight from the aggregator, not from the metrics cache. The file exports
 * turn a DatabaseError into a failed result, so a caller has one kind of outcome to check.
 */
#include "analytics/ReportExporter.h"

#include "database/DatabaseError.h"
#include "database/Session.h"
#include "repositories/CampaignRepository.h"
#include "services/CsvWriter.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdlib>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("analytics.report_exporter"));

// In the reader's local time, with its offset, so a report says which hour it means.
QString stamp(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is printed separately, so the hours and minutes are taken from the absolute offset.
    // An offset of -12600 seconds is 210 minutes and prints as "(UTC-03:30)"; dividing the
    // negative number would put a minus into both fields.
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" (UTC%1%2:%3)")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Expects a value that is already a percentage and does no scaling: 12.5 becomes "12.50%".
QString rate(double value) {
    return QString::number(value, 'f', 2) + QLatin1Char('%');
}

QString count(qint64 value) {
    return QString::number(value);
}

QString not_found(qint64 campaign_id) {
    return QStringLiteral("Campaign %1 not found").arg(campaign_id);
}

// A file written whole through QSaveFile, in chunks so large reports never
// sit in memory at once.
class ReportFile {
  public:
    // Nothing touches the disk until open(). If the object is destroyed before commit(), QSaveFile
    // drops what was written and the target stays as it was, which is why callers can simply
    // return on an error.
    explicit ReportFile(const QString& path) : file_(path) {}

    // Returns an empty string on success and the error text otherwise; commit() follows the same
    // convention.
    QString open() { return file_.open(QIODevice::WriteOnly) ? QString() : failure(); }
    // A short write counts as a failure as well as an outright error, which write() reports as -1.
    bool write(const QByteArray& data) { return file_.write(data) == data.size(); }
    // Hands over the rows gathered so far and starts an empty writer, so the same rows are not
    // written twice and memory is released between chunks. The writer is reset even when the write
    // fails, so a chunk cannot be retried.
    bool write_rows(CsvWriter& csv) {
        const bool ok = write(csv.data());
        csv = CsvWriter();
        return ok;
    }
    // Must be the last step: only here does the temporary file take the target's name. It also
    // fails if an earlier write failed.
    QString commit() { return file_.commit() ? QString() : failure(); }
    QString failure() const { return QStringLiteral("Cannot write %1: %2").arg(file_.fileName(), file_.errorString()); }

  private:
    QSaveFile file_;
};

// Runs open, write and commit in that order and stops at the first failure with its error text.
// The target is replaced only by complete data.
ExportResult write_whole(const QString& path, const QByteArray& data) {
    ReportFile file(path);
    if (QString error = file.open(); !error.isEmpty())
        return ExportResult::failed(error);
    if (!file.write(data))
        return ExportResult::failed(file.failure());
    if (QString error = file.commit(); !error.isEmpty())
        return ExportResult::failed(error);
    return ExportResult::written(path);
}

// Lays out three metric tables below a block of campaign details, each with its own title and
// header row. The campaign must have an id, because it is dereferenced without a check; the sent
// time is optional and its row is left out when absent.
void summary_rows(CsvWriter& csv, const Campaign& campaign, const CampaignMetrics& m, const QDateTime& exported) {
    csv.add_row({QStringLiteral("Campaign Report")});
    csv.add_row({QStringLiteral("Generated"), stamp(exported)});
    csv.add_row({QStringLiteral("Campaign Name"), campaign.name()});
    csv.add_row({QStringLiteral("Campaign ID"), count(*campaign.id())});
    csv.add_row({QStringLiteral("Status"), campaign.status()});
    if (campaign.sent_at())
        csv.add_row({QStringLiteral("Sent At"), stamp(*campaign.sent_at())});
    const QStringList header{QStringLiteral("Metric"), QStringLiteral("Value")};
    csv.add_row({});
    csv.add_row({QStringLiteral("Delivery Metrics")});
    csv.add_row(header);
    csv.add_row({QStringLiteral("Processed"), count(m.processed)});
    csv.add_row({QStringLiteral("Delivered"), count(m.delivered)});
    csv.add_row({QStringLiteral("Bounces"), count(m.bounces)});
    csv.add_row({QStringLiteral("Dropped"), count(m.dropped)});
    csv.add_row({QStringLiteral("Deferred"), count(m.deferred)});
    csv.add_row({});
    csv.add_row({QStringLiteral("Engagement Metrics")});
    csv.add_row(header);
    csv.add_row({QStringLiteral("Opens"), count(m.opens)});
    csv.add_row({QStringLiteral("Unique Opens"), count(m.unique_opens)});
    csv.add_row({QStringLiteral("Clicks"), count(m.clicks)});
    csv.add_row({QStringLiteral("Unique Clicks"), count(m.unique_clicks)});
    csv.add_row({QStringLiteral("Spam Reports"), count(m.spam_reports)});
    csv.add_row({QStringLiteral("Unsubscribes"), count(m.unsubscribes)});
    csv.add_row({});
    csv.add_row({QStringLiteral("Rate Metrics")});
    csv.add_row(header);
    csv.add_row({QStringLiteral("Delivery Rate"), rate(m.delivery_rate())});
    csv.add_row({QStringLiteral("Open Rate"), rate(m.open_rate())});
    csv.add_row({QStringLiteral("Click Rate"), rate(m.click_rate())});
    csv.add_row({QStringLiteral("Bounce Rate"), rate(m.bounce_rate())});
    csv.add_row({QStringLiteral("Spam Rate"), rate(m.spam_rate())});
    csv.add_row({QStringLiteral("Unsubscribe Rate"), rate(m.unsubscribe_rate())});
}

// A shorter selection than the CSV: dropped, deferred, unique, spam and unsubscribe figures are
// not listed. The lines are joined with a newline and one more is added, so the text ends with a
// line break.
QByteArray text_summary(const Campaign& campaign, const CampaignMetrics& m, const QDateTime& exported) {
    QStringList lines{QStringLiteral("Campaign Report: ") + campaign.name(),
                      QStringLiteral("Generated: ") + stamp(exported), QString(50, QLatin1Char('=')),
                      QStringLiteral("Status: ") + campaign.status()};
    if (campaign.sent_at())
        lines << QStringLiteral("Sent At: ") + stamp(*campaign.sent_at());
    lines << QString() << QStringLiteral("Delivery Metrics:") << QStringLiteral("  Processed: ") + count(m.processed)
          << QStringLiteral("  Delivered: ") + count(m.delivered) << QStringLiteral("  Bounces: ") + count(m.bounces)
          << QString() << QStringLiteral("Engagement Metrics:")
          << QStringLiteral("  Opens: %1 (%2)").arg(count(m.opens), rate(m.open_rate()))
          << QStringLiteral("  Clicks: %1 (%2)").arg(count(m.clicks), rate(m.click_rate()))
          << QStringLiteral("  Bounce Rate: ") + rate(m.bounce_rate());
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace

ExportResult ReportExporter::export_campaign_summary(qint64 campaign_id, const QString& file_path,
                                                     ExportFormat format) {
    logger.info(QStringLiteral("Exporting campaign %1 summary to %2").arg(campaign_id).arg(file_path));
    try {
        // The lookup comes first so that an unknown id gives an error instead of a report full of
        // zeros, and no file is opened for it.
        const std::optional<Campaign> campaign = CampaignRepository(session_).get_by_id(campaign_id);
        if (!campaign)
            return ExportResult::failed(not_found(campaign_id));
        const CampaignMetrics metrics = aggregator_.get_campaign_metrics(campaign_id);
        const QDateTime exported = utc_now();
        if (format == ExportFormat::PDF) {
            logger.warning(QStringLiteral("PDF export not fully implemented, creating text file"));
            const QFileInfo info(file_path);
            // Only the last extension is replaced, so "report.v2.pdf" becomes "report.v2.txt" in
            // the same folder.
            const QString text_path = info.dir().filePath(info.completeBaseName() + QStringLiteral(".txt"));
            // The caller chose a different file name and cannot have agreed to overwrite this one,
            // so an existing file ends the export.
            if (QFileInfo::exists(text_path))
                return ExportResult::failed(QStringLiteral("%1 already exists and was not replaced").arg(text_path));
            // The result is built with the text path, not the requested one, since that is the
            // file that exists afterwards.
            return write_whole(text_path, text_summary(*campaign, metrics, exported));
        }
        CsvWriter csv;
        summary_rows(csv, *campaign, metrics, exported);
        ExportResult result = write_whole(file_path, csv.data());
        if (result.success)
            logger.info(QStringLiteral("Campaign summary exported to %1").arg(file_path));
        return result;
    } catch (const DatabaseError& e) {
        return ExportResult::failed(e.message());
    }
}

ExportResult ReportExporter::export_recipient_list(qint64 campaign_id, const QString& file_path, bool include_status) {
    logger.info(QStringLiteral("Exporting recipient list for campaign %1").arg(campaign_id));
    try {
        // Checked before the file is opened, so that a wrong id is not mistaken for a campaign
        // without recipients, which yields a file with just the header row.
        if (!CampaignRepository(session_).exists(campaign_id))
            return ExportResult::failed(not_found(campaign_id));
        ReportFile file(file_path);
        if (QString error = file.open(); !error.isEmpty())
            return ExportResult::failed(error);
        CsvWriter csv;
        if (include_status)
            csv.add_row({QStringLiteral("Email"), QStringLiteral("Name"), QStringLiteral("Status"),
                         QStringLiteral("Timestamp"), QStringLiteral("Error")});
        else
            csv.add_row({QStringLiteral("Email"), QStringLiteral("Name")});
        // The inner join leaves out logs whose subscriber row is gone. The id breaks ties between
        // equal timestamps, so the order is the same on each export.
        Statement row = session_.query(
            QStringLiteral("SELECT s.email, s.name, d.status, d.timestamp, d.error_message FROM delivery_logs d "
                           "JOIN subscribers s ON s.id = d.subscriber_id WHERE d.campaign_id = ? "
                           "ORDER BY d.timestamp DESC, d.id DESC"),
            {campaign_id});
        // Counts data rows since the last flush; the header row is not included and leaves with
        // the first chunk.
        int pending = 0;
        while (row.next()) {
            if (include_status)
                // Stored times are "YYYY-MM-DD HH:MM:SS.ffffff": the first 19 characters are the second.
                csv.add_row({row.text(0), row.text(1), row.text(2), row.text(3).left(19), row.text(4)});
            else
                csv.add_row({row.text(0), row.text(1)});
            // With 4500 recipients the writer is emptied after rows 2000 and 4000, and the call
            // after the loop writes the remaining 500. Returning from inside the loop abandons the
            // uncommitted file.
            if (++pending == 2000) {
                pending = 0;
                if (!file.write_rows(csv))
                    return ExportResult::failed(file.failure());
            }
        }
        // Needed for the rows after the last full chunk, and for the header when there were fewer
        // than 2000 rows.
        if (!file.write_rows(csv))
            return ExportResult::failed(file.failure());
        if (QString error = file.commit(); !error.isEmpty())
            return ExportResult::failed(error);
        logger.info(QStringLiteral("Recipient list exported to %1").arg(file_path));
        return ExportResult::written(file_path);
    } catch (const DatabaseError& e) {
        return ExportResult::failed(e.message());
    }
}

ExportResult ReportExporter::export_dashboard_summary(const QString& file_path, const std::optional<QDate>& start,
                                                      const std::optional<QDate>& end) {
    logger.info(QStringLiteral("Exporting dashboard summary"));
    try {
        CsvWriter csv;
        csv.add_row({QStringLiteral("Dashboard Summary Report")});
        csv.add_row({QStringLiteral("Generated"), stamp(utc_now())});
        if (start)
            csv.add_row({QStringLiteral("Date Range Start"), start->toString(QStringLiteral("yyyy-MM-dd"))});
        if (end)
            csv.add_row({QStringLiteral("Date Range End"), end->toString(QStringLiteral("yyyy-MM-dd"))});
        csv.add_row({});
        csv.add_row({QStringLiteral("Summary Statistics")});
        csv.add_row({QStringLiteral("Metric"), QStringLiteral("Value")});
        // Both totals cover the whole tables, so they can be larger than the number of campaigns
        // listed below.
        csv.add_row({QStringLiteral("Total Subscribers"),
                     count(session_.scalar(QStringLiteral("SELECT COUNT(*) FROM subscribers")).toLongLong())});
        csv.add_row({QStringLiteral("Total Campaigns"),
                     count(session_.scalar(QStringLiteral("SELECT COUNT(*) FROM campaigns")).toLongLong())});
        csv.add_row({});
        csv.add_row({QStringLiteral("Campaigns")});
        csv.add_row({QStringLiteral("Name"), QStringLiteral("Status"), QStringLiteral("Sent At"),
                     QStringLiteral("Delivered"), QStringLiteral("Open Rate"), QStringLiteral("Click Rate")});

        struct Row {
            qint64 id;
            QString name, status, sent_at;
        };
        // Rows are collected first so that the metrics for all listed campaigns can be fetched in
        // one call rather than one per row; ids holds the same campaigns in the same order.
        QList<Row> rows;
        QList<qint64> ids;
        // "sent_at IS NULL" is 0 for sent campaigns and 1 for the others, so sent ones come first,
        // newest on top, and unsent ones fill what is left of the 100 places. The statement lives
        // only as long as the loop.
        for (Statement row =
                 session_.query(QStringLiteral("SELECT id, name, status, sent_at FROM campaigns "
                                               "ORDER BY sent_at IS NULL, sent_at DESC, id DESC LIMIT 100"));
             row.next();) {
            // The first ten characters of the stored time are its date. The text is used as
            // stored, without the local time conversion that stamp() does.
            rows.append({row.int64(0), row.text(1), row.text(2), row.is_null(3) ? QString() : row.text(3).left(10)});
            ids << row.int64(0);
        }
        // With no campaigns the aggregator is not called, and the table ends after its header row.
        const std::map<qint64, CampaignMetrics> metrics =
            ids.isEmpty() ? std::map<qint64, CampaignMetrics>() : aggregator_.get_metrics_for_campaigns(ids);
        for (const Row& row : rows) {
            // The rows decide the order and the map is only looked up, so a campaign without an
            // entry is still listed, with default metrics.
            const auto it = metrics.find(row.id);
            const CampaignMetrics m = it == metrics.end() ? CampaignMetrics{} : it->second;
            csv.add_row({row.name, row.status, row.sent_at.isEmpty() ? QStringLiteral("-") : row.sent_at,
                         count(m.delivered), rate(m.open_rate()), rate(m.click_rate())});
        }
        ExportResult result = write_whole(file_path, csv.data());
        if (result.success)
            logger.info(QStringLiteral("Dashboard summary exported to %1").arg(file_path));
        return result;
    } catch (const DatabaseError& e) {
        return ExportResult::failed(e.message());
    }
}

// Gives a few headline figures without touching the disk. An unknown campaign returns before any
// metrics are computed, and the null string tells it apart from a campaign that has no events.
QString ReportExporter::export_to_string(qint64 campaign_id) {
    const std::optional<Campaign> campaign = CampaignRepository(session_).get_by_id(campaign_id);
    if (!campaign)
        return QString();
    const CampaignMetrics m = aggregator_.get_campaign_metrics(campaign_id);
    CsvWriter csv;
    csv.add_row({QStringLiteral("Campaign Report")});
    csv.add_row({QStringLiteral("Campaign"), campaign->name()});
    csv.add_row({QStringLiteral("Delivered"), count(m.delivered)});
    csv.add_row({QStringLiteral("Open Rate"), rate(m.open_rate())});
    csv.add_row({QStringLiteral("Click Rate"), rate(m.click_rate())});
    // The writer delivers bytes, so they are decoded as UTF-8 to keep names outside ASCII intact.
    return QString::fromUtf8(csv.data());
}

} // namespace brevlon
