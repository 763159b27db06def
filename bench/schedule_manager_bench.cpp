// Schedule manager benchmark.
//   schedule_manager_bench FILE
// Builds FILE with 10,000 campaigns and 10,000 pending schedules in four
// zones, then times, in the same run, the schedule manager's refresh (alone,
// and with the rows in sight painted) against one join query of the same
// rows into a plain QStandardItemModel. Runs offscreen.
#include "BenchArgs.h"
#include "BenchTimer.h"
#include "database/Database.h"
#include "database/Engine.h"
#include "services/scheduler/CampaignScheduler.h"
#include "ui/scheduling/ScheduleManagerDialog.h"
#include "ui/scheduling/ScheduleTableModel.h"
#include "utils/DateTimeText.h"

#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>

using namespace brevlon;

namespace {

// Compares the cost of refreshing the schedule dialog with the least work that shows the same
// rows. A fresh database is filled first, then the dialog is built on a new session and its
// refresh is timed twice, without and with painting. The same session then feeds a plain item
// model from one join, which gives the reference time. Both sides must end with the same number of
// rows, and only that decides the exit status; the ratios are just printed.
constexpr int kRows = 10000;

const char* kUsage = "usage: schedule_manager_bench FILE\n"
                     "  Builds FILE (10,000 campaigns with a pending schedule each) and times the schedule\n"
                     "  manager's refresh against one join query into a QStandardItemModel.\n";

// Rows take these in turn by i % 4. As i starts at 1, the first row gets the second zone, and row
// 4 gets UTC.
const QStringList kZones{QStringLiteral("UTC"), QStringLiteral("America/New_York"), QStringLiteral("Europe/London"),
                         QStringLiteral("Asia/Tokyo")};

// Both variables are changed before the engine is disposed, so that an engine made afterwards
// starts from the new path. DATABASE_URL is removed so that a value inherited from the caller's
// environment plays no part.
void use_database(const QString& path) {
    qputenv("DB_PATH", path.toUtf8());
    qunsetenv("DATABASE_URL");
    Engine::dispose();
}

void build(const QString& path, const QDateTime& base) {
    // An existing FILE is deleted together with SQLite's write-ahead log and shared-memory files.
    // A log left behind would not belong to the new database of the same name.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    use_database(path);
    Database::create_all_tables();
    std::unique_ptr<Session> session = Database::get_session();
    const QString now = to_db_text(base);
    // The schedule row refers to its campaign as i. This relies on the new, empty campaigns table
    // numbering its rows 1, 2, 3 in insert order, hence the start at 1.
    for (int i = 1; i <= kRows; ++i) {
        // Row 1 lies 87,000 s ahead (a day and ten minutes) and row 10,000 about 70 days, so none
        // falls due while the benchmark runs.
        const QString when = to_db_text(base.addSecs(86400 + i * 600));
        session->execute("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status, scheduled_for) "
                         "VALUES (?, ?, ?, 'Subject', '<p>Body</p>', 'scheduled', ?)",
                         {now, now, QStringLiteral("Campaign %1").arg(i), when});
        session->execute("INSERT INTO scheduled_campaigns (created_at, updated_at, campaign_id, scheduled_time, "
                         "timezone, recurrence_type, status, is_active) VALUES (?, ?, ?, ?, ?, ?, 'pending', 1)",
                         {now, now, i, when, kZones.at(i % kZones.size()),
                          i % 3 ? QStringLiteral("once") : QStringLiteral("weekly")});
    }
    session->commit();
    // ANALYZE comes after the rows are in, so that the planner's statistics describe the full
    // tables.
    session->execute("ANALYZE");
    session->commit();
    session->close();
}

// The reference: the rows and their campaign names in one statement, each
// value as stored, into a model reset once.
int plain_model(Session& session, QStandardItemModel& model) {
    model.clear();
    // clear() also drops the columns, so the count is set again on each call.
    model.setColumnCount(5);
    Statement stmt =
        session.query(QStringLiteral("SELECT s.id, c.name, s.scheduled_time, s.timezone, s.recurrence_type, s.status "
                                     "FROM scheduled_campaigns s LEFT JOIN campaigns c ON c.id = s.campaign_id "
                                     "WHERE s.status = 'pending' AND s.is_active = 1 ORDER BY s.scheduled_time, s.id"));
    while (stmt.next()) {
        const qint64 id = stmt.int64(0);
        QList<QStandardItem*> items;
        for (int c = 1; c <= 5; ++c) {
            auto* item = new QStandardItem(stmt.text(c));
            // The id goes on all five items of the row, under the dialog's own role.
            item->setData(QVariant::fromValue<qint64>(id), ScheduleManagerDialog::SCHEDULE_ID_ROLE);
            items << item;
        }
        // The model takes ownership of the items, and the next clear() deletes them.
        model.appendRow(items);
    }
    return model.rowCount();
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application object is constructed, so this must come first. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const std::optional<int> status = bench::check_args(args, kUsage))
        return *status;
    if (args.size() != 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const QString path = args.at(1);
    build(path, utc_now());
    use_database(path);
    std::unique_ptr<Session> session = Database::get_session();

    CampaignScheduler scheduler(*session);
    ScheduleManagerDialog dialog(scheduler, *session);
    // The dialog has to be visible before the timing, because a hidden widget ignores repaint().
    dialog.show();
    const double refresh_ms = bench::time_ms([&] { dialog.refresh(); });
    // What the user waits for: the refresh and the rows in sight painted.
    const double painted_ms = bench::time_ms([&] {
        dialog.refresh();
        // repaint() paints at once, inside the timed call. update() would only queue the work for
        // an event loop that never runs here.
        dialog.table()->viewport()->repaint();
    });
    const int shown = dialog.model()->rowCount();

    QStandardItemModel model;
    int reference_rows = 0;
    const double plain_ms = bench::time_ms([&] { reference_rows = plain_model(*session, model); });
    session->close();

    std::printf("%-52s %10s %12s %7s\n", "case", "app ms", "reference ms", "ratio");
    std::printf("%-52s %10.2f %12.2f %7.2f   (goal <= 2; %d rows listed, %d in the model)\n",
                "schedule manager refresh, 10,000 pending rows", refresh_ms, plain_ms, refresh_ms / plain_ms, shown,
                reference_rows);
    std::printf("%-52s %10.2f %12.2f %7.2f   (the visible rows painted too)\n", "refresh and paint, 10,000 rows",
                painted_ms, plain_ms, painted_ms / plain_ms);
    // Unequal row counts mean that the two times did not cover the same work, so the run fails.
    return shown == reference_rows ? 0 : 1;
}
