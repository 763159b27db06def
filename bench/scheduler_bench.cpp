// Campaign scheduler benchmark.
//   scheduler_bench FILE
// Builds FILE with 10,000 campaigns and 10,000 pending schedules, 10 of them
// due, then times, beside the same SQL in the sqlite3 shell:
//   (a) the selects of the periodic check (due rows, and scheduled campaigns
//       due without a row), as the check runs them;
//   (b) starting the scheduler (recovery, loading every pending row, one
//       in-memory job each) and stopping it, against the select of those rows.
#include "BenchArgs.h"
#include "BenchTimer.h"
#include "database/Database.h"
#include "database/Engine.h"
#include "repositories/CampaignStatusClaims.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "services/scheduler/CampaignScheduler.h"
#include "utils/DateTimeText.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace brevlon;

namespace {

// Times two parts of the campaign scheduler against equivalent SQL in the sqlite3 shell. The build
// step and the checks share one base time, so the set of due rows does not depend on how long
// building takes. The periodic check is measured through the two repositories, then a scheduler is
// created, started and stopped on the same session. The shell runs its selects on the same file,
// and the results are printed as ratios without affecting the exit status.
constexpr int kRows = 10000;
// Rows 1 to kDue are the due ones, so this must not exceed kRows.
constexpr int kDue = 10;

const char* kUsage = "usage: scheduler_bench FILE\n"
                     "  Builds FILE (10,000 campaigns, 10,000 pending schedules, 10 due) and times the\n"
                     "  scheduler's periodic-check selects and its start against the sqlite3 shell.\n";

// The engine is disposed last, once the environment names the new file, so that a later engine
// starts from these settings and not from an inherited DATABASE_URL.
void use_database(const QString& path) {
    qputenv("DB_PATH", path.toUtf8());
    qunsetenv("DATABASE_URL");
    Engine::dispose();
}

void build(const QString& path, const QDateTime& base) {
    // The -wal and -shm files are SQLite's companions to the database. They go with it, since an
    // old log must not be paired with a new file.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    use_database(path);
    Database::create_all_tables();
    std::unique_ptr<Session> session = Database::get_session();
    const QString now = to_db_text(base);
    for (int i = 1; i <= kRows; ++i) {
        // The first few are due a little ago; the rest lie days ahead.
        const QDateTime when = i <= kDue ? base.addSecs(-10) : base.addSecs(86400 + i * 60);
        session->execute("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status, scheduled_for) "
                         "VALUES (?, ?, ?, 'Subject', '<p>Body</p>', 'scheduled', ?)",
                         {now, now, QStringLiteral("Campaign %1").arg(i), to_db_text(when)});
        // campaign_id i matches the campaign just inserted, because the fresh table numbers its
        // rows from 1 in insert order. The time is the same text as the campaign's scheduled_for.
        session->execute("INSERT INTO scheduled_campaigns (created_at, updated_at, campaign_id, scheduled_time, "
                         "timezone, recurrence_type, status, is_active) VALUES (?, ?, ?, ?, 'UTC', 'once', "
                         "'pending', 1)",
                         {now, now, i, to_db_text(when)});
    }
    session->commit();
    // Statistics are gathered once the rows are committed, so both the application and the shell
    // plan their queries with knowledge of the full tables.
    session->execute("ANALYZE");
    session->commit();
    session->close();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const std::optional<int> status = bench::check_args(args, kUsage))
        return *status;
    if (args.size() != 2) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const QString path = args.at(1);
    const QDateTime base = utc_now();
    build(path, base);
    use_database(path);
    std::unique_ptr<Session> session = Database::get_session();

    // The time of building is used, not the current time, so the due rows are exactly 10 s late
    // however long the build took.
    const QDateTime now = base;
    // This is the lower bound of the check: rows later than now or older than this are left out.
    // The ten rows stay in as long as the window is at least 10 s.
    const QDateTime not_before = now.addSecs(-SchedulerConfig().late_window_seconds());
    std::size_t due = 0;
    std::size_t without_row = 0;
    const double check_ms = bench::time_ms([&] {
        due = ScheduledCampaignRepository(*session).get_due(now, not_before).size();
        // The build gave each campaign a pending row, so this select has nothing to find; its time
        // is that of the search itself.
        without_row = CampaignStatusClaims(*session).due_without_schedule_row(now, not_before).size();
    });
    // The bounds are written in the same text form as the stored times, since the SQL below
    // compares them as text.
    const QString n = to_db_text(now);
    const QString nb = to_db_text(not_before);
    // Both statements reuse the markers: %1 is the upper bound and %2 the lower one, and a single
    // arg() call fills all their occurrences.
    const QString check_sql =
        QStringLiteral("SELECT id, created_at, updated_at, campaign_id, scheduled_time, timezone, recurrence_type, "
                       "status, last_executed_at, next_run_at, error_message, is_active FROM scheduled_campaigns "
                       "WHERE status = 'pending' AND is_active = 1 AND scheduled_time <= '%1' AND scheduled_time >= "
                       "'%2' ORDER BY scheduled_time, id; SELECT c.id FROM campaigns c WHERE c.status = 'scheduled' "
                       "AND c.scheduled_for IS NOT NULL AND c.scheduled_for <= '%1' AND NOT EXISTS (SELECT 1 FROM "
                       "scheduled_campaigns s WHERE s.campaign_id = c.id AND s.status IN ('pending', 'executing')) "
                       "AND c.scheduled_for >= '%2' ORDER BY c.scheduled_for, c.id;")
            .arg(n, nb);
    double check_shell = bench::shell_ms(path, check_sql);
    // Below the shell timer's millisecond: time many repetitions in one shell.
    const bool repeated = check_shell <= 0;
    // A reading of 0 would leave no divisor for the ratio, so the time is taken again over many
    // repetitions. The flag is kept because the printed row mentions it.
    if (repeated)
        check_shell = bench::shell_ms_repeated(path, check_sql);

    int jobs = 0;
    const double start_ms = bench::time_ms([&] {
        // A new scheduler is made inside the timed call, so no run inherits jobs from the one
        // before, and its construction and destruction are counted as well.
        CampaignScheduler scheduler(*session);
        scheduler.start();
        scheduler.stop(false);
    });
    // This counts the rows still pending after the timed runs; it is not a figure reported by the
    // scheduler.
    jobs = static_cast<int>(ScheduledCampaignRepository(*session).get_pending().size());
    const QString start_sql = QStringLiteral(
        "SELECT id, created_at, updated_at, campaign_id, scheduled_time, timezone, recurrence_type, status, "
        "last_executed_at, next_run_at, error_message, is_active FROM scheduled_campaigns WHERE status = 'pending' "
        "AND is_active = 1 ORDER BY scheduled_time, id;");
    const double start_shell = bench::shell_ms(path, start_sql);
    session->close();

    std::printf("%-58s %10s %10s %7s\n", "case", "app ms", "shell ms", "ratio");
    // The shell times in whole milliseconds; even repeated it may read 0.
    if (check_shell > 0)
        std::printf("%-58s %10.3f %10.3f %7.2f   (goal <= 3; %zu due, %zu without row%s)\n",
                    "(a) periodic check selects, 10,000 rows", check_ms, check_shell, check_ms / check_shell, due,
                    without_row, repeated ? "; shell: 2,000 repetitions in one process" : "");
    else
        std::printf("%-58s %10.2f %10s %7s   (shell below its 1 ms timer; %zu due, %zu without row)\n",
                    "(a) periodic check selects, 10,000 rows", check_ms, "<1", "n/a", due, without_row);
    std::printf("%-58s %10.2f %10.2f %7.2f   (goal <= 3; %d rows)\n",
                "(b) scheduler start and stop, 10,000 future rows", start_ms, start_shell, start_ms / start_shell,
                jobs);
    // The goals appear only in the printed text. A slow ratio still ends with status 0.
    return 0;
}
