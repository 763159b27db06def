// Analytics and event-sync benchmark.
//   analytics_bench FILE [--keep]
//   analytics_bench --help
// Builds FILE with 1,000,000 subscribers, 10,000 campaigns, 1,000,000 email
// events (all of campaign 1) and 1,100,000 delivery logs (one per subscriber
// for campaign 1, ten for each other campaign), unless --keep and FILE
// exists; then times each operation beside the same work done by the
// sqlite3 shell or a bare C-API loop, and prints the ratios side by side.
#include "BenchArgs.h"
#include "BenchTimer.h"
#include "analytics/EventAggregator.h"
#include "analytics/ReportExporter.h"
#include "database/Database.h"
#include "database/Engine.h"
#include "database/TransactionGuard.h"
#include "services/events/EventSyncService.h"
#include "utils/DateTimeText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace brevlon;

namespace {

// Times the analytics and event-sync code against SQLite doing the same work directly, all on one
// database file. main() checks the arguments, fills the file through build() when needed and hands
// the path to run(), which prints one row per operation. The path travels through the environment,
// so use_database() has to come before a session is opened. The sync comparison adds its own
// campaign with sync_setup() and rolls back each timed pass, both in the application and in
// bare_sync(), so that the passes start from the same rows.
constexpr int kSubscribers = 1000000;
constexpr int kCampaigns = 10000;
constexpr int kEvents = 1000000;
// Applies to the campaigns after the first: 9,999 campaigns times 10 give 99,990 logs on top of
// the 1,000,000 of campaign 1.
constexpr int kOtherLogs = 10;
// Must not exceed kSubscribers, because sync_setup() uses the numbers 1 to kSyncPayloads as
// subscriber ids.
constexpr int kSyncPayloads = 100000;
// Relies on the first campaign inserted into a fresh file getting id 1. The shell statements in
// run() spell the same id out as a literal, so both have to change together.
const qint64 kBigCampaign = 1;

// The weights add up to 100, the bound of the roll in event_type(), so each one is a percentage.
// Raising one means lowering another.
const std::pair<const char*, int> kEventTypes[] = {{"delivered", 40}, {"processed", 25}, {"open", 20},
                                                   {"click", 8},      {"bounce", 3},     {"dropped", 2},
                                                   {"unsubscribe", 2}};

// The engine is disposed of last, so that whatever is opened next starts with the new environment
// already in place.
void use_database(const QString& path) {
    qputenv("DB_PATH", path.toUtf8());
    qunsetenv("DATABASE_URL");
    Engine::dispose();
}

// Weighted choice by subtraction: the roll from 0 to 99 is reduced by each weight it passes until
// it falls inside one. A roll of 70 becomes 30 after "delivered" and 5 after "processed", which is
// below 20 and gives "open". The last return is reached only if the weights add up to less than
// 100.
const char* event_type(QRandomGenerator& rng) {
    int roll = static_cast<int>(rng.bounded(100));
    for (const auto& [type, weight] : kEventTypes) {
        if (roll < weight)
            return type;
        roll -= weight;
    }
    return "delivered";
}

void build(const QString& path) {
    // SQLite keeps its write-ahead log and shared memory beside the database, so these go too; a
    // leftover log must not be paired with the new file.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    use_database(path);
    Database::create_all_tables();
    std::unique_ptr<Session> session = Database::get_session();
    // A negative cache_size is in KiB, so this asks for a 1 GiB page cache for the bulk inserts.
    session->connection().exec(QStringLiteral("PRAGMA cache_size=-1048576"));
    // The fixed seed repeats the same draws on every build, so two builds differ only in their
    // timestamps. Adding, removing or moving a draw changes all the later ones.
    QRandomGenerator rng(20251215);
    const QDateTime base = utc_now();
    const QString now = to_db_text(base);
    QElapsedTimer timer;
    timer.start();
    // The loops below use 1 to kSubscribers as subscriber ids and count on this insertion order to
    // assign them.
    for (int i = 1; i <= kSubscribers; ++i)
        session->execute(
            "INSERT INTO subscribers (created_at, updated_at, email, name, consent_given, consent_date) "
            "VALUES (?, ?, ?, ?, 1, ?)",
            {now, now, QStringLiteral("user%1@example.org").arg(i), QStringLiteral("Person %1").arg(i), now});
    // Send times step back one minute per campaign, so campaign 10,000 was sent 600,000 seconds,
    // almost seven days, before the build.
    for (int c = 1; c <= kCampaigns; ++c)
        session->execute("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status, sent_at) "
                         "VALUES (?, ?, ?, 'Subject', '<p>Body</p>', 'sent', ?)",
                         {now, now, QStringLiteral("Campaign %1").arg(c), to_db_text(base.addSecs(-60 * c))});
    // "delivered" is listed three times to give it three draws in eight. The bound passed to
    // rng.bounded() below must match the number of entries.
    const char* statuses[] = {"sent", "delivered", "delivered", "delivered", "opened", "clicked", "bounced", "failed"};
    const QString log_sql = "INSERT INTO delivery_logs (created_at, updated_at, campaign_id, subscriber_id, "
                            "sendgrid_message_id, status, timestamp) VALUES (?, ?, ?, ?, ?, ?, ?)";
    // One log per subscriber, with message ids that the events further down refer to. Timestamps
    // fall within the last 30 days.
    for (int i = 1; i <= kSubscribers; ++i)
        session->execute(log_sql, {now, now, kBigCampaign, i, QStringLiteral("msg-%1").arg(i), statuses[rng.bounded(8)],
                                   to_db_text(base.addSecs(-rng.bounded(86400 * 30)))});
    // Starts at 2 because campaign 1 already has its logs. The same subscriber can be drawn more
    // than once for a campaign.
    for (int c = 2; c <= kCampaigns; ++c)
        for (int k = 0; k < kOtherLogs; ++k)
            session->execute(log_sql, {now, now, c, 1 + rng.bounded(kSubscribers),
                                       QStringLiteral("msg-%1-%2").arg(c).arg(k), statuses[rng.bounded(8)], now});
    const QString event_sql = "INSERT INTO email_events (created_at, updated_at, campaign_id, subscriber_id, "
                              "event_type, event_timestamp, email, sg_event_id, sg_message_id) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    for (int i = 1; i <= kEvents; ++i) {
        const int subscriber = 1 + static_cast<int>(rng.bounded(kSubscribers));
        session->execute(event_sql, {now, now, kBigCampaign, subscriber, QString::fromLatin1(event_type(rng)),
                                     to_db_text(base.addSecs(-rng.bounded(86400 * 30))),
                                     QStringLiteral("user%1@example.org").arg(subscriber),
                                     QStringLiteral("ev-%1").arg(i), QStringLiteral("msg-%1").arg(subscriber)});
    }
    session->commit();
    // Gathers the statistics SQLite's query planner uses, so it has to follow the inserts. It
    // writes them to tables in the file, hence the second commit.
    session->execute("ANALYZE");
    session->commit();
    session->close();
    std::printf("built %s: %d subscribers, %d campaigns, %d delivery logs, %d events in %.1f s\n", qPrintable(path),
                kSubscribers, kCampaigns, kSubscribers + (kCampaigns - 1) * kOtherLogs, kEvents,
                timer.elapsed() / 1000.0);
}

// The aggregator's two statements, as they run for one campaign and for all.
const char* kLogSql = "SELECT campaign_id, SUM(status = 'sent'), "
                      "SUM(status IN ('delivered', 'opened', 'clicked', 'unsubscribed')), SUM(status = 'bounced') "
                      "FROM delivery_logs WHERE %1 GROUP BY campaign_id;";
// A CASE without ELSE yields NULL, which COUNT skips, so each COUNT(DISTINCT ...) sees only its
// own event type. Repeated events of one message count once; an event without a message id falls
// back to its row id, so row 42 counts as '#42' and is never merged with another. The SUMs count
// every matching row, because a true comparison is 1.
const char* kEventSql =
    "SELECT campaign_id, "
    "COUNT(DISTINCT CASE WHEN event_type = 'processed' THEN COALESCE(sg_message_id, '#' || id) END), "
    "COUNT(DISTINCT CASE WHEN event_type IN ('delivered', 'unsubscribe') THEN "
    "COALESCE(sg_message_id, '#' || id) END), "
    "COUNT(DISTINCT CASE WHEN event_type = 'bounce' THEN COALESCE(sg_message_id, '#' || id) END), "
    "SUM(event_type = 'dropped'), SUM(event_type = 'deferred'), SUM(event_type = 'open'), "
    "SUM(event_type = 'click'), SUM(event_type = 'spamreport'), SUM(event_type = 'unsubscribe'), "
    "COUNT(DISTINCT CASE WHEN event_type = 'open' THEN email END), "
    "COUNT(DISTINCT CASE WHEN event_type = 'click' THEN email END) "
    "FROM email_events WHERE %1 GROUP BY campaign_id;";

// Puts the same condition into both statements. The shell then reports two times per run, which
// shell_ms() adds up: 3 runs give 6 samples, summed in pairs.
QString both(const QString& where) {
    return QString::fromLatin1(kLogSql).arg(where) + QLatin1Char('\n') + QString::fromLatin1(kEventSql).arg(where);
}

long peak_rss_kb() {
    // ru_maxrss is a high-water mark that never falls, in kilobytes on Linux. A later reading
    // therefore shows growth only where the earlier peak was exceeded, and child processes such as
    // the shell are not included.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A campaign of kSyncPayloads sent logs and one delivered payload for each.
std::vector<nlohmann::ordered_json> sync_setup(Session& session, qint64& campaign_id) {
    session.execute("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status) "
                    "VALUES (?, ?, 'Sync bench', 'Subject', '<p>Body</p>', 'sent')",
                    {utc_now(), utc_now()});
    // Has to be read before the log inserts below, which change the last insert id.
    campaign_id = session.last_insert_id();
    std::vector<nlohmann::ordered_json> payloads;
    for (int i = 1; i <= kSyncPayloads; ++i) {
        session.execute("INSERT INTO delivery_logs (created_at, updated_at, campaign_id, subscriber_id, "
                        "sendgrid_message_id, status, timestamp) VALUES (?, ?, ?, ?, ?, 'sent', ?)",
                        {utc_now(), utc_now(), campaign_id, i, QStringLiteral("sync-%1").arg(i), utc_now()});
        // The payload's message id carries a ".filter0" suffix that the log's id lacks, so
        // comparing the whole strings would find no log. Event ids are distinct within the batch.
        payloads.push_back({{"event", "delivered"},
                            {"email", QStringLiteral("user%1@example.org").arg(i).toStdString()},
                            {"sg_message_id", QStringLiteral("sync-%1.filter0").arg(i).toStdString()},
                            {"sg_event_id", QStringLiteral("bench-%1").arg(i).toStdString()},
                            {"timestamp", 1765800000 + i}});
    }
    // Committed so that the rollback in each timed pass undoes only that pass, and so that the
    // separate connection used by bare_sync() can see the rows. They stay in FILE after the
    // program ends.
    session.commit();
    return payloads;
}

// The same rows written by hand: one prepared insert and one prepared update per payload.
void bare_sync(sqlite3* db, qint64 campaign_id) {
    // Takes the write lock at once, so no other connection may hold a write transaction on the
    // file at this point.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    // ?1 is bound once and fills created_at, updated_at and event_timestamp.
    sqlite3_prepare_v2(db,
                       "INSERT INTO email_events (created_at, updated_at, campaign_id, subscriber_id, event_type, "
                       "event_timestamp, email, sg_event_id, sg_message_id, raw_payload) "
                       "VALUES (?1, ?1, ?2, ?3, 'delivered', ?1, ?4, ?5, ?6, ?7)",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db,
                       "UPDATE delivery_logs SET status = 'delivered', timestamp = ?1, updated_at = ?1 "
                       "WHERE sendgrid_message_id = ?2",
                       -1, &update, nullptr);
    const QByteArray now = to_db_text(utc_now()).toUtf8();
    for (int i = 1; i <= kSyncPayloads; ++i) {
        const QByteArray email = QStringLiteral("user%1@example.org").arg(i).toUtf8();
        const QByteArray event_id = QStringLiteral("bench-%1").arg(i).toUtf8();
        const QByteArray message = QStringLiteral("sync-%1").arg(i).toUtf8();
        const QByteArray raw = QByteArray("{\"event\": \"delivered\", \"email\": \"") + email + "\"}";
        // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the byte arrays may go
        // away at the end of the iteration.
        sqlite3_bind_text(insert, 1, now.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, campaign_id);
        sqlite3_bind_int64(insert, 3, i);
        sqlite3_bind_text(insert, 4, email.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, event_id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, message.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, raw.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A statement has to be reset before it can be bound and stepped again for the next
        // payload.
        sqlite3_reset(insert);
        sqlite3_bind_text(update, 1, now.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, message.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    // Restores the logs to 'sent' and drops the inserted events, so the warm-up and the timed
    // calls do the same work. Neither side's time includes a commit.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

int run(const QString& path) {
    use_database(path);
    std::unique_ptr<Session> session = Database::get_session();
    EventAggregator aggregator(*session);
    bench::print_header();

    // Both metrics timings come before sync_setup(), whose extra campaign and 100,000 logs would
    // otherwise add to the work over all campaigns.
    const double one_app = bench::time_ms([&] { aggregator.get_campaign_metrics(kBigCampaign); }, 3);
    const double one_sql = bench::shell_ms(path, both(QStringLiteral("campaign_id = 1")), 3);
    bench::print_row("get_campaign_metrics, 1,000,000 events", one_app, one_sql);

    const double all_app = bench::time_ms([&] { aggregator.get_metrics_for_campaigns({}); }, 3);
    const double all_sql = bench::shell_ms(path, both(QStringLiteral("1 = 1")), 3);
    bench::print_row("metrics of all 10,000 campaigns", all_app, all_sql);

    qint64 sync_campaign = 0;
    const std::vector<nlohmann::ordered_json> payloads = sync_setup(*session, sync_campaign);
    const double sync_app = bench::time_ms(
        [&] {
            // Without the rollback the warm-up call would leave its events behind, and the timed
            // calls would meet event ids that are already stored.
            TransactionGuard guard(*session);
            EventSyncService(*session).process_events(payloads, sync_campaign);
            guard.rollback();
        },
        3);
    sqlite3* raw = nullptr;
    // A second connection to the same file, opened once the application's transactions have been
    // rolled back, so that BEGIN IMMEDIATE can get the write lock. It is opened outside the timed
    // function, so its cost is not counted.
    sqlite3_open(path.toUtf8().constData(), &raw);
    const double sync_bare = bench::time_ms([&] { bare_sync(raw, sync_campaign); }, 3);
    sqlite3_close(raw);
    bench::print_row("process_events, 100,000 payloads", sync_app, sync_bare);

    // Removes the exported files when run() returns.
    QTemporaryDir out;
    const long rss_before = peak_rss_kb();
    const double export_app = bench::time_ms(
        [&] { ReportExporter(*session).export_recipient_list(kBigCampaign, out.filePath("app.csv")); }, 3);
    // Read before the shell export starts, so the two figures enclose only the application's
    // export.
    const long rss_after = peak_rss_kb();
    // Timed as a whole process, start-up included, rather than with shell_ms(), because the rows
    // have to reach a file as they do in the application's export. Each pass overwrites shell.csv.
    const double export_sql = bench::time_ms(
        [&] {
            QProcess shell;
            shell.setStandardOutputFile(out.filePath("shell.csv"));
            shell.start(QStringLiteral("sqlite3"),
                        {QStringLiteral("-csv"), QStringLiteral("-header"), path,
                         "SELECT s.email, s.name, d.status, substr(d.timestamp, 1, 19), d.error_message "
                         "FROM delivery_logs d JOIN subscribers s ON s.id = d.subscriber_id WHERE d.campaign_id = 1 "
                         "ORDER BY d.timestamp DESC, d.id DESC;"});
            shell.waitForFinished(-1);
        },
        3);
    bench::print_row("recipient list export, 1,000,000 rows", export_app, export_sql);
    std::printf("peak memory before and after the exports: %ld kB, %ld kB\n", rss_before, rss_after);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const char* usage = "usage: analytics_bench FILE [--keep]\n"
                        "  Builds FILE (unless --keep and it exists) and times the analytics engine\n"
                        "  beside the sqlite3 shell and a bare C-API loop.\n";
    // The branch is taken whenever a status is present, including the 0 returned after --help.
    if (const std::optional<int> status = bench::check_args(args, usage, {QStringLiteral("--keep")}))
        return *status;
    QStringList files;
    for (const QString& arg : args.mid(1))
        if (!arg.startsWith(QLatin1Char('-')))
            files << arg;
    if (files.size() != 1) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const QString path = files.first();
    // --keep alone does not prevent a build: a missing file is still created.
    if (!(args.contains(QStringLiteral("--keep")) && QFile::exists(path)))
        build(path);
    return run(path);
}
