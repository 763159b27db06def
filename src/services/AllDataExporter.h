#pragma once

#include <QList>
#include <QString>

namespace brevlon {

class Session;

// Writes every subscriber and every campaign to CSV files in one folder:
// "subscribers_<timestamp>.csv" and "campaigns_<timestamp>.csv", each only
// when it has rows. Never throws: failures come back in the result.
class AllDataExporter {
  public:
    struct ExportedFile {
        QString file_name;
        int records = 0;
    };
    struct Result {
        bool success = false;
        QString error;
        QList<ExportedFile> files; // empty on success: nothing to export
    };

    // "%Y%m%d_%H%M%S" of the local time.
    static QString timestamp_now();

    // Reads through the session (one unit of work; nothing is written to it).
    static Result export_all(Session& session, const QString& folder, const QString& timestamp);

    static const QStringList SUBSCRIBER_COLUMNS;
    static const QStringList CAMPAIGN_COLUMNS;
};

} // namespace brevlon
