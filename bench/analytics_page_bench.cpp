// Analytics page benchmark: the dashboard's refresh and the campaign
// report's first and last recipient page.
//   analytics_page_bench FILE [--keep]
//   analytics_page_bench --help
// Builds FILE with the sqlite3 shell (fast, set-based inserts): 1,000,000
// consenting subscribers, 10,000 campaigns sent in the last 30 days, one
// delivery log per subscriber for campaign 1 and ten for each other campaign,
// and 1,000,000 events of campaign 1 spread over the 30 days; unless --keep
// and FILE exists. Then times the application's code beside exactly the
// statements it runs, as literals, in the sqlite3 shell.
#include "BenchArgs.h"
#include "BenchTimer.h"
#include "analytics/DashboardQuery.h"
#include "analytics/RecipientPageQuery.h"
#include "database/Database.h"
#include "database/Engine.h"
#include "utils/DateTimeText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <cstdio>

using namespace brevlon;

namespace {

// Times what the analytics page asks of the database, first through the application's query
// classes and then as plain SQL in the sqlite3 shell. main() has build() create the schema with
// the application and fill it with kFill through the shell, then run() opens a session and times
// each operation on both sides. dashboard_sql() and recipient_sql() write the shell's half, taking
// date bounds, page size and recipient statements from the query classes themselves. The engine
// reached through the environment is shared state: it is pointed at the file before use and
// released before the shell fills it.
void use_database(const QString& path) {
    qputenv("DB_PATH", path.toUtf8());
    qunsetenv("DATABASE_URL");
    Engine::dispose();
}

// Each recursive n(i) counts from 1 to its limit, and all values derive from i, so only the times
// differ between builds. strftime's %f gives three decimals and the added 000 pads them to six,
// the width of the fixed timestamps. Campaign 10,000 lies 2,400,000 seconds back, under 28 days.
// In the events, 7 shares no factor with 1,000,000, so each subscriber gets exactly one: i = 1
// gives subscriber 8, user8 and msg-8. The journal mode comes before BEGIN because it cannot
// change to WAL inside a transaction.
const char* kFill = R"(
PRAGMA journal_mode = WAL;
PRAGMA cache_size = -1048576;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
INSERT INTO subscribers (created_at, updated_at, email, name, consent_given, consent_date)
SELECT '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000', 'user' || i || '@example.org',
       'Person ' || i, 1, '2025-01-01 00:00:00.000000' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO campaigns (created_at, updated_at, name, subject, body, status, sent_at)
SELECT '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000', 'Campaign ' || i, 'Subject', '<p>Body</p>',
       'sent', strftime('%Y-%m-%d %H:%M:%f000', 'now', '-' || (i * 240) || ' seconds') FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
INSERT INTO delivery_logs (created_at, updated_at, campaign_id, subscriber_id, sendgrid_message_id, status, timestamp)
SELECT '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000', 1, i, 'msg-' || i,
       CASE i % 8 WHEN 0 THEN 'sent' WHEN 4 THEN 'opened' WHEN 5 THEN 'clicked' WHEN 6 THEN 'bounced'
                  WHEN 7 THEN 'failed' ELSE 'delivered' END,
       strftime('%Y-%m-%d %H:%M:%f000', 'now', '-' || (i * 2) || ' seconds') FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 99990)
INSERT INTO delivery_logs (created_at, updated_at, campaign_id, subscriber_id, sendgrid_message_id, status, timestamp)
SELECT '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000', 2 + i / 10, 1 + (i * 7919) % 1000000,
       'msg-' || (2 + i / 10) || '-' || (i % 10), CASE i % 4 WHEN 0 THEN 'opened' ELSE 'delivered' END,
       strftime('%Y-%m-%d %H:%M:%f000', 'now', '-' || (i / 10 * 240) || ' seconds') FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)
INSERT INTO email_events (created_at, updated_at, campaign_id, subscriber_id, event_type, event_timestamp, email,
                          sg_event_id, sg_message_id)
SELECT '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000', 1, 1 + (i * 7) % 1000000,
       CASE i % 10 WHEN 0 THEN 'processed' WHEN 1 THEN 'open' WHEN 2 THEN 'open' WHEN 3 THEN 'click'
                   WHEN 4 THEN 'bounce' ELSE 'delivered' END,
       strftime('%Y-%m-%d %H:%M:%f000', 'now', '-' || ((i * 2593) % 2592000) || ' seconds'),
       'user' || (1 + (i * 7) % 1000000) || '@example.org', 'ev-' || i, 'msg-' || (1 + (i * 7) % 1000000) FROM n;
COMMIT;
ANALYZE;
)";

void build(const QString& path) {
    // A write-ahead log left from an earlier database must not be picked up by the new file.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    use_database(path);
    // kFill only inserts, so the tables have to exist before the shell runs. The engine is then
    // released, so that it does not hold the file open while the shell writes.
    Database::create_all_tables();
    Engine::dispose();
    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write(kFill);
    // End of input is what makes the shell finish; without it the wait below, which has no time
    // limit, would not return.
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    std::printf("built %s in %.1f s %s\n", qPrintable(path), timer.elapsed() / 1000.0,
                shell.readAllStandardError().constData());
}

// Quotes a time in the stored text form. The range conditions compare text, so the literal needs
// the same layout as the column. The text holds digits and separators, so nothing has to be
// escaped.
QString literal(const QDateTime& time) {
    return QLatin1Char('\'') + to_db_text(time) + QLatin1Char('\'');
}

// Exactly the statements one refresh of real data runs, as literals.
QString dashboard_sql(Session& session, const QDate& first, const QDate& last) {
    // The bounds come from DashboardQuery, so the shell covers the same span as the refresh it is
    // compared with.
    const QString start = literal(DashboardQuery::range_start(first));
    const QString end = literal(DashboardQuery::range_end(last));
    const QString in_range =
        QStringLiteral("status = 'sent' AND sent_at IS NOT NULL AND sent_at >= %1 AND sent_at <= %2").arg(start, end);
    // The ids are looked up here, while the script is being put together, so this query is not
    // part of the shell's time.
    QJsonArray ids;
    for (Statement row = session.query(QStringLiteral("SELECT id FROM campaigns WHERE %1 "
                                                      "ORDER BY sent_at DESC, id DESC")
                                           .arg(in_range));
         row.next();)
        ids.append(row.int64(0));
    // json_each turns the array into one row per id: '[3,2]' matches campaigns 3 and 2, and '[]'
    // matches none. Ids are plain numbers, so the array contains no quote that could end the SQL
    // literal.
    const QString campaigns = QStringLiteral("campaign_id IN (SELECT value FROM json_each('%1'))")
                                  .arg(QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
    // Groups the events of one message; an event without a message id counts on its own through
    // its row id.
    const QString key = QStringLiteral("COALESCE(sg_message_id, '#' || id)");
    QStringList sql;
    // QString::arg() replaces only numbered markers, so strftime's %Y, %m, %d and %H pass through
    // untouched. In LIKE an underscore matches any character, so it is escaped: 'sim_1' is left
    // out while 'simple' stays. The last statement counts a failed log only if it has a message
    // id.
    sql << "SELECT COUNT(*) FROM subscribers WHERE consent_given = 1 AND consent_date IS NOT NULL;"
        << "SELECT COUNT(*) FROM campaigns WHERE status IN ('scheduled', 'sending');"
        << QStringLiteral("SELECT id, name, sent_at FROM campaigns WHERE %1 ORDER BY sent_at DESC, id DESC;")
               .arg(in_range)
        << QStringLiteral("SELECT campaign_id, SUM(status = 'sent'), "
                          "SUM(status IN ('delivered', 'opened', 'clicked', 'unsubscribed')), SUM(status = 'bounced') "
                          "FROM delivery_logs WHERE %1 AND timestamp >= %2 AND timestamp <= %3 GROUP BY campaign_id;")
               .arg(campaigns, start, end)
        << QStringLiteral(
               "SELECT campaign_id, "
               "COUNT(DISTINCT CASE WHEN event_type = 'processed' THEN %1 END), "
               "COUNT(DISTINCT CASE WHEN event_type IN ('delivered', 'unsubscribe') THEN %1 END), "
               "COUNT(DISTINCT CASE WHEN event_type = 'bounce' THEN %1 END), "
               "SUM(event_type = 'dropped'), SUM(event_type = 'deferred'), SUM(event_type = 'open'), "
               "SUM(event_type = 'click'), SUM(event_type = 'spamreport'), SUM(event_type = 'unsubscribe'), "
               "COUNT(DISTINCT CASE WHEN event_type = 'open' THEN email END), "
               "COUNT(DISTINCT CASE WHEN event_type = 'click' THEN email END) "
               "FROM email_events WHERE %2 AND event_timestamp >= %3 AND event_timestamp <= %4 "
               "AND sg_event_id IS NOT NULL AND sg_event_id NOT LIKE 'sim\\_%' ESCAPE '\\' GROUP BY campaign_id;")
               .arg(key, campaigns, start, end)
        << QStringLiteral("SELECT strftime('%Y-%m-%d %H:00:00', event_timestamp) AS hour, event_type, COUNT(*) "
                          "FROM email_events WHERE event_type IN ('open', 'click') "
                          "AND event_timestamp >= %1 AND event_timestamp <= %2 "
                          "AND campaign_id IN (SELECT id FROM campaigns WHERE %3) "
                          "AND sg_event_id IS NOT NULL AND sg_event_id NOT LIKE 'sim\\_%' ESCAPE '\\' "
                          "GROUP BY hour, event_type;")
               .arg(start, end, in_range)
        << QStringLiteral("SELECT strftime('%Y-%m-%d %H:00:00', timestamp) AS hour, COUNT(*) FROM delivery_logs "
                          "WHERE status <> 'queued' AND (status <> 'failed' OR sendgrid_message_id IS NOT NULL) "
                          "AND timestamp >= %1 AND timestamp <= %2 "
                          "AND campaign_id IN (SELECT id FROM campaigns WHERE %3) GROUP BY hour;")
               .arg(start, end, in_range);
    // Seven statements on separate lines give seven times per run, so with 5 runs shell_ms() gets
    // 35 samples and sums them in groups of seven.
    return sql.join(QLatin1Char('\n'));
}

// Turns the application's own statements into shell text by replacing their parameters. Pages
// count from 0, so page 0 has offset 0 and page 3 skips three times PAGE_SIZE rows.
QString recipient_sql(qint64 campaign, int page) {
    QString count = QString::fromLatin1(RecipientPageQuery::COUNT_SQL);
    QString rows = QString::fromLatin1(RecipientPageQuery::PAGE_SQL);
    // Replaces every question mark, which is right only as long as the campaign id is the sole
    // parameter of COUNT_SQL.
    count.replace(QLatin1Char('?'), QString::number(campaign));
    // PAGE_SQL has parameters with different meanings, so each is found by the text around it.
    // These patterns must match PAGE_SQL letter for letter; a change in its wording or spacing
    // would leave the question marks in place.
    rows.replace(QStringLiteral("campaign_id = ?"), QStringLiteral("campaign_id = %1").arg(campaign));
    // The page is widened to 64 bits before the multiplication, so a large offset does not
    // overflow int.
    rows.replace(QStringLiteral("LIMIT ? OFFSET ?"), QStringLiteral("LIMIT %1 OFFSET %2")
                                                         .arg(RecipientPageQuery::PAGE_SIZE)
                                                         .arg(qint64(page) * RecipientPageQuery::PAGE_SIZE));
    return count + QStringLiteral(";\n") + rows + QLatin1Char(';');
}

int run(const QString& path) {
    use_database(path);
    std::unique_ptr<Session> session = Database::get_session();
    const QDate today = QDate::currentDate();
    DashboardQuery dashboard(*session);
    bench::print_header();

    // Declared outside the timed function so that the figures of the last call can be printed
    // below.
    DashboardFigures figures;
    // The rows are dated back from the moment of the build, so a file kept with --keep for some
    // days has fewer campaigns in this range. The line printed after the row shows how many were
    // found.
    const double refresh_app = bench::time_ms([&] { figures = dashboard.compute(today.addDays(-30), today); }, 5);
    const double refresh_sql = bench::shell_ms(path, dashboard_sql(*session, today.addDays(-30), today), 5);
    bench::print_row("dashboard refresh, 10,000 campaigns", refresh_app, refresh_sql);
    std::printf("  (%lld campaigns, %lld processed, %.1f%% open rate)\n", qint64(figures.campaigns.size()),
                figures.processed, figures.open_rate());

    RecipientPageQuery recipients(*session);
    // Pages count from 0, so the last one is the page count less one.
    const int last = RecipientPageQuery::page_count(recipients.count(1)) - 1;
    // Both pairs must have the same type, a const char* and an int, for the braces to form one
    // list. The last page is the costly case, since SQLite has to step over all the rows that
    // OFFSET skips.
    for (const auto& [name, page] : {std::pair{"report: first recipient page of 1,000,000", 0},
                                     std::pair{"report: last recipient page of 1,000,000", last}}) {
        const double app = bench::time_ms(
            [&, page = page] {
                // The count is repeated in each pass because recipient_sql() also runs the count
                // before the page.
                recipients.count(1);
                recipients.page(1, page);
            },
            5);
        const double sql = bench::shell_ms(path, recipient_sql(1, page), 5);
        bench::print_row(name, app, sql);
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const char* usage = "usage: analytics_page_bench FILE [--keep]\n"
                        "  Builds FILE (unless --keep and it exists) and times the dashboard refresh and\n"
                        "  the report's recipient pages beside the same statements in the sqlite3 shell.\n";
    // A status of 0 after --help still counts as present, so the program stops here before
    // touching a file.
    if (const std::optional<int> status = bench::check_args(args, usage, {QStringLiteral("--keep")}))
        return *status;
    // Options have been checked by now, so whatever does not start with a dash is taken as a file
    // name; exactly one is accepted.
    QStringList files;
    for (const QString& arg : args.mid(1))
        if (!arg.startsWith(QLatin1Char('-')))
            files << arg;
    if (files.size() != 1) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const QString path = files.first();
    // Without --keep an existing FILE is deleted and built anew; with it, the build is skipped
    // only if the file is there.
    if (!(args.contains(QStringLiteral("--keep")) && QFile::exists(path)))
        build(path);
    return run(path);
}
