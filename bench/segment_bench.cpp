// Segment rule engine benchmark.
//   segment_bench FILE [--keep]
// Builds FILE with 100,000 subscribers, 300,000 delivery logs and 1,000,000
// email events (unless --keep and FILE exists), then times
// count_matching_subscribers for three segments beside hand-written SQL that
// computes the same count in the sqlite3 shell.
//
// Every stored time lies a whole number of days plus 1 to 23 hours before the
// moment of building, so "N days ago" boundaries never fall near a stored
// time while the benchmark runs (within the hour after building).
#include "BenchArgs.h"
#include "BenchTimer.h"
#include "database/Database.h"
#include "database/Engine.h"
#include "repositories/SubscriberRepository.h"
#include "services/segmentation/SegmentEngine.h"
#include "services/subscribers/BulkOperationService.h"
#include "utils/DateTimeText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>

using namespace brevlon;

namespace {

// Checks the segment engine for both speed and correctness on a large generated database. The file
// is built from a seeded generator, or kept from an earlier run, and each segment is then counted
// by the engine and by separate SQL in the sqlite3 shell. After that come the combined page
// refresh, the status bar counts and a bulk tag change, which is undone at the end. Differing
// counts and failed steps add to one mismatch total, and that alone decides the exit status. main
// sets the subscriber count before building, as the build takes its id ranges from it.
int kSubscribers = 100000; // 1,000,000 with --million
constexpr int kDeliveries = 300000;
constexpr int kEvents = 1000000;
constexpr int kCampaigns = 40;

// The build picks an entry with bounded(10), so the length must stay at ten. Entry 0 is the domain
// that case (a) counts, and the page test uses entries 1 to 7.
const char* const kDomains[] = {"gmail.com",   "yahoo.com", "outlook.com", "hotmail.com",      "icloud.com",
                                "example.org", "proton.me", "aol.com",     "mail.example.net", "charity.org.uk"};
// This list is also indexed with bounded(10). Only one entry contains the text donor, which case
// (b) looks for as a substring.
const char* const kTags[] = {"newsletter", "donor",      "volunteer", "events", "board",
                             "monthly",    "major-gift", "alumni",    "press",  "partner"};
// Event types with weights out of 100.
const std::pair<const char*, int> kEventTypes[] = {{"delivered", 45}, {"processed", 20}, {"open", 20},
                                                   {"click", 8},      {"bounce", 3},     {"dropped", 2},
                                                   {"unsubscribe", 2}};

// A session opened after this call is meant to use the given file: the path is put in place first,
// an inherited DATABASE_URL is removed, and the engine is disposed last.
void use_database(const QString& path) {
    qputenv("DB_PATH", path.toUtf8());
    qunsetenv("DATABASE_URL");
    Engine::dispose();
}

// Returns a time from 0 to max_days - 1 whole days before base, plus 1:00:00 to 22:59:59. For
// example, 5 days and a draw of 7,200 give 432,000 + 3,600 + 7,200 = 442,800 s, or 5 days and 3
// hours. The gap of more than an hour up to the next full day is what keeps day counts steady
// while the benchmark runs.
QString past(const QDateTime& base, QRandomGenerator& rng, int max_days) {
    const qint64 secs = qint64(rng.bounded(max_days)) * 86400 + 3600 + rng.bounded(22 * 3600);
    return to_db_text(base.addSecs(-secs));
}

// Picks a type by weight: the roll from 0 to 99 is reduced by each weight it passes. A roll of 70
// becomes 25 after the first entry and 5 after the second, which is below 20, so the third entry,
// open, is returned.
const char* event_type(QRandomGenerator& rng) {
    int roll = static_cast<int>(rng.bounded(100));
    for (const auto& [type, weight] : kEventTypes) {
        if (roll < weight)
            return type;
        roll -= weight;
    }
    // The weights add up to 100, so a roll is always used up in the loop. This return would matter
    // only if the weights were changed to a smaller sum.
    return "delivered";
}

void build(const QString& path) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    use_database(path);
    Database::create_all_tables();
    std::unique_ptr<Session> session = Database::get_session();
    // A page cache large enough for every index being filled at once.
    session->connection().exec(QStringLiteral("PRAGMA cache_size=-1048576"));
    // The fixed seed repeats the same random choices in each build, and only the base time
    // differs. Adding, removing or moving a draw changes all the data generated after it.
    QRandomGenerator rng(20250615);
    // Taken once, so that all the stored ages are measured from the same moment, even if the build
    // takes long.
    const QDateTime base = utc_now();
    const QString now = to_db_text(base);
    QElapsedTimer timer;
    timer.start();

    // One transaction; each INSERT text is prepared once and re-bound per row.
    const QString subscriber_sql = "INSERT INTO subscribers (created_at, updated_at, email, name, tags, consent_given, "
                                   "consent_date) VALUES (?, ?, ?, ?, ?, ?, ?)";
    for (int i = 1; i <= kSubscribers; ++i) {
        QStringList tags;
        // Draws up to three tags and drops repeats, so donor, press, donor ends as two tags. About
        // a quarter of the subscribers draw none.
        for (int t = static_cast<int>(rng.bounded(4)); t > 0; --t) {
            const QString tag = QString::fromLatin1(kTags[rng.bounded(10)]);
            if (!tags.contains(tag))
                tags << tag;
        }
        const bool consent = rng.bounded(10) < 7;
        const QString created = past(base, rng, 1500);
        // Missing values are stored as NULL, not as empty text: the name for about a third of the
        // rows, the tags when none were drawn, and the consent date when there is no consent.
        session->execute(subscriber_sql,
                         {created, created,
                          QStringLiteral("user%1@%2").arg(i).arg(QString::fromLatin1(kDomains[rng.bounded(10)])),
                          rng.bounded(3) ? QVariant(QStringLiteral("Person %1").arg(i)) : QVariant(),
                          tags.isEmpty() ? QVariant() : QVariant(tags.join(',')), consent ? 1 : 0,
                          consent ? QVariant(past(base, rng, 1000)) : QVariant()});
    }
    for (int c = 1; c <= kCampaigns; ++c)
        session->execute("INSERT INTO campaigns (created_at, updated_at, name, subject, body, status) "
                         "VALUES (?, ?, ?, 'Subject', '<p>Body</p>', 'sent')",
                         {now, now, QStringLiteral("Campaign %1").arg(c)});
    // The last tenth of the list was never sent to; the third tenth before it has no events.
    const QString delivery_sql = "INSERT INTO delivery_logs (created_at, updated_at, campaign_id, subscriber_id, "
                                 "sendgrid_message_id, status, timestamp) VALUES (?, ?, ?, ?, ?, ?, ?)";
    // At the default size the ids run from 1 to 90,000, so subscribers 90,001 to 100,000 have no
    // delivery. Case (c) counts them through its branch for a missing last email.
    for (int i = 1; i <= kDeliveries; ++i)
        session->execute(delivery_sql, {now, now, 1 + rng.bounded(kCampaigns), 1 + rng.bounded(kSubscribers * 9 / 10),
                                        QStringLiteral("msg-%1").arg(i), "delivered", past(base, rng, 365)});
    const QString event_sql = "INSERT INTO email_events (created_at, updated_at, campaign_id, subscriber_id, "
                              "event_type, event_timestamp, email, sg_event_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    for (int i = 1; i <= kEvents; ++i) {
        // Events go to the first six tenths of the list. At the default size, subscribers 60,001
        // to 90,000 can therefore have deliveries but no events.
        const int subscriber = 1 + static_cast<int>(rng.bounded(kSubscribers * 6 / 10));
        // About one event in 50 has no subscriber id. The SQL of case (c) leaves such rows out
        // explicitly, and in case (b) they form a group that joins to no subscriber.
        session->execute(event_sql, {now, now, 1 + rng.bounded(kCampaigns),
                                     rng.bounded(50) == 0 ? QVariant() : QVariant(subscriber),
                                     QString::fromLatin1(event_type(rng)), past(base, rng, 365),
                                     QStringLiteral("user%1@x.org").arg(subscriber), QStringLiteral("ev-%1").arg(i)});
    }
    session->commit();
    // The planner's statistics are gathered after the commit, from the complete tables, and the
    // second commit stores them in the file for the shell to use as well.
    session->execute("ANALYZE");
    session->commit();
    session->close();
    std::printf("built %s: %d subscribers, %d delivery logs, %d events in %.1f s\n", qPrintable(path), kSubscribers,
                kDeliveries, kEvents, timer.elapsed() / 1000.0);
}

// Runs one statement in a separate sqlite3 process, which must be on the PATH and sees only
// committed data. The wait has no time limit. Output that is not a number reads as 0, so a shell
// that failed to start shows up as a mismatch wherever the application counted anything.
qint64 shell_count(const QString& db, const QString& sql) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {db, sql});
    shell.waitForFinished(-1);
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed().toLongLong();
}

// Pairs a segment with SQL that must give the same count. If the rules change, the SQL has to
// change with them, or the run reports a difference.
struct Case {
    const char* name;
    Segment segment;
    QString sql;
};

// The SQL side is written as a careful hand would: (c) scans the two big
// tables once (NOT INDEXED) rather than looking rows up through the
// subscriber indexes, which is several times slower here.
std::vector<Case> cases() {
    std::vector<Case> out;

    Segment domain(QStringLiteral("domain"));
    domain.add_rule(SegmentField::EMAIL_DOMAIN, SegmentOperator::EQUALS, QJsonValue("gmail.com"));
    out.push_back(
        {"(a) email_domain = gmail.com", domain,
         "SELECT COUNT(*) FROM subscribers WHERE lower(substr(email, instr(email, '@') + 1)) = 'gmail.com';"});

    Segment donors(QStringLiteral("donors"));
    donors.add_rule(SegmentField::TAGS, SegmentOperator::CONTAINS, QJsonValue("donor"));
    donors.add_rule(SegmentField::OPEN_RATE, SegmentOperator::GREATER_THAN, QJsonValue(0.2));
    // d.n > 0 drops subscribers without deliveries, and the factor 1.0 forces a real division, as
    // 1 / 4 in integers would be 0. One open in four deliveries gives 0.25 and counts; one in five
    // gives 0.2 and does not, because the comparison is strict.
    out.push_back({"(b) tags ~ donor AND open_rate > 0.2", donors,
                   "SELECT COUNT(*) FROM subscribers s "
                   "LEFT JOIN (SELECT subscriber_id, COUNT(*) AS n FROM delivery_logs GROUP BY subscriber_id) d "
                   "ON d.subscriber_id = s.id "
                   "LEFT JOIN (SELECT subscriber_id, COUNT(*) AS n FROM email_events WHERE event_type = 'open' "
                   "GROUP BY subscriber_id) o ON o.subscriber_id = s.id "
                   "WHERE lower(s.tags) LIKE '%donor%' AND d.n > 0 AND COALESCE(o.n, 0) * 1.0 / d.n > 0.2;"});

    Segment lapsed(QStringLiteral("lapsed"), QString(), SegmentCombineOperator::OR);
    lapsed.add_rule(SegmentField::DAYS_SINCE_LAST_ENGAGEMENT, SegmentOperator::GREATER_THAN, QJsonValue(90));
    lapsed.add_rule(SegmentField::LAST_EMAIL_DATE, SegmentOperator::NOT_IN_LAST_DAYS, QJsonValue(30));
    // More than 90 is read in whole days, hence >= 91: an engagement 90.5 days ago is 90 days old
    // and does not match. A subscriber without engagement fails the first test, but one without a
    // delivery passes the last through d.t IS NULL.
    out.push_back({"(c) days_since > 90 OR last_email !in 30d", lapsed,
                   "SELECT COUNT(*) FROM subscribers s "
                   "LEFT JOIN (SELECT subscriber_id, MAX(event_timestamp) AS t FROM email_events NOT INDEXED "
                   "WHERE event_type IN ('open', 'click') AND subscriber_id IS NOT NULL GROUP BY subscriber_id) e "
                   "ON e.subscriber_id = s.id "
                   "LEFT JOIN (SELECT subscriber_id, MAX(timestamp) AS t FROM delivery_logs NOT INDEXED GROUP BY "
                   "subscriber_id) d "
                   "ON d.subscriber_id = s.id "
                   "WHERE (e.t IS NOT NULL AND julianday('now') - julianday(e.t) >= 91) "
                   "OR d.t IS NULL OR julianday(d.t) < julianday('now', '-30 days');"});
    return out;
}

// What the segment page and the subscriber page do at this size: every
// segment counted in one pass, the status bar's two counts, and a bulk
// add-tag over the first 100,000 subscribers.
int run_segment_page(const QString& path) {
    std::unique_ptr<Session> session = Database::get_session();
    SegmentEngine engine(*session);
    std::vector<Segment> segments;
    QStringList sql;
    for (Case& c : cases()) {
        segments.push_back(c.segment);
        sql << c.sql;
    }
    // Fills the list up to ten segments: three come from the cases and d runs from 1 to 7. It
    // starts at 1 because domain 0 is already case (a).
    for (int d = 1; segments.size() < 10; ++d) {
        Segment domain(QStringLiteral("domain %1").arg(d));
        domain.add_rule(SegmentField::EMAIL_DOMAIN, SegmentOperator::EQUALS, QJsonValue(kDomains[d]));
        segments.push_back(domain);
        sql << QStringLiteral("SELECT COUNT(*) FROM subscribers WHERE lower(substr(email, instr(email, '@') + 1)) = "
                              "'%1';")
                   .arg(QString::fromLatin1(kDomains[d]));
    }
    std::vector<qint64> counts;
    const double each_ms = bench::time_ms([&] { counts = engine.count_each(segments); }, 3);
    // The statements are joined into one script, so the shell is timed on all ten in a single
    // process, as the engine is timed on one call for all ten.
    const double each_sql_ms = bench::shell_ms(path, sql.join(QLatin1Char('\n')), 3);
    int mismatches = 0;
    // Counts are matched with the SQL by position, so both lists must be filled in the same order.
    // The shell runs again here, outside the timing, to read the numbers.
    for (size_t i = 0; i < segments.size(); ++i)
        if (counts[i] != shell_count(path, sql[static_cast<qsizetype>(i)]))
            ++mismatches;
    std::printf("%-42s %10.1f %10.1f %7.2f %21s\n", "10 segments, one pass (page refresh)", each_ms, each_sql_ms,
                each_ms / each_sql_ms, mismatches ? "COUNTS DIFFER" : "counts equal");

    SubscriberRepository subscribers(*session);
    // The results are not used here, only the time. The values are compared with the shell further
    // down, outside the clock.
    const double status_ms = bench::time_ms([&] {
        subscribers.count();
        subscribers.count_consented();
    });
    // The condition is taken from the repository's own constant, so both sides filter alike. The
    // comparison thus tests the counting, not the condition itself.
    const QString status_sql = QStringLiteral("SELECT COUNT(*) FROM subscribers; SELECT COUNT(*) FROM subscribers "
                                              "WHERE %1;")
                                   .arg(QString::fromLatin1(SubscriberRepository::CONSENTED_WHERE));
    const double status_sql_ms = bench::shell_ms(path, status_sql);
    const bool status_equal =
        subscribers.count() == shell_count(path, QStringLiteral("SELECT COUNT(*) FROM subscribers;")) &&
        subscribers.count_consented() ==
            shell_count(path, QStringLiteral("SELECT COUNT(*) FROM subscribers WHERE %1;")
                                  .arg(QString::fromLatin1(SubscriberRepository::CONSENTED_WHERE)));
    if (!status_equal)
        ++mismatches;
    std::printf("%-42s %10.1f %10.1f %7.2f %21s\n", "status bar: total and active counts", status_ms, status_sql_ms,
                status_ms / status_sql_ms, status_equal ? "counts equal" : "COUNTS DIFFER");

    // Each run adds a tag nobody has yet (also on a kept file), so every run changes 100,000 rows.
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    QList<qint64> first;
    // Ids 1 to 100,000 exist at both list sizes, so the amount of work is the same with --million.
    for (qint64 id = 1; id <= 100000; ++id)
        first << id;
    std::vector<double> app_samples;
    for (int run = 0; run < 3; ++run) {
        BulkAction action;
        action.kind = BulkAction::Kind::ADD_TAGS;
        action.selection = SubscriberSelection::of(first);
        action.tags = {QStringLiteral("bench-app-%1-%2").arg(stamp).arg(run)};
        QElapsedTimer timer;
        timer.start();
        // Only this call lies between the start and the reading of the timer; building the action
        // is left out.
        const BulkResult result = BulkOperationService(*session).run(action);
        app_samples.push_back(timer.nsecsElapsed() / 1e6);
        // The tag is new to all the selected rows, so fewer than 100,000 changes means that some
        // were missed, and that counts as a mismatch.
        if (!result.success || result.affected != 100000)
            ++mismatches;
    }
    // The shell selects the same 100,000 ids the same way: one JSON list.
    const QString id_file = path + QStringLiteral(".ids.json");
    {
        // The inner block ends the file object's life, which flushes and closes the file before
        // the shell reads it.
        QFile ids(id_file);
        QStringList numbers;
        for (qint64 id : first)
            numbers << QString::number(id);
        if (!ids.open(QIODevice::WriteOnly) || ids.write(('[' + numbers.join(',') + ']').toUtf8()) < 0)
            ++mismatches;
    }
    // The timer setting makes the shell print a run time line after each statement, and the
    // samples are read from those lines.
    QString script = QStringLiteral(".timer on\n");
    // arg(run) fills %1, the lowest marker, and the second call fills %2 with the stamp and %3
    // with the file; strftime's letters are not markers. readfile returns a blob, so it is cast to
    // text for json_each. The commas around the list and the tag let instr match whole tags only,
    // so a tag ending in 1 is not found inside one ending in 10.
    for (int run = 0; run < 3; ++run)
        script +=
            QStringLiteral("UPDATE subscribers SET tags = CASE WHEN tags IS NULL OR tags = '' THEN 'bench-sql-%2-%1' "
                           "ELSE tags || ',bench-sql-%2-%1' END, updated_at = strftime('%Y-%m-%d %H:%M:%f', 'now') "
                           "WHERE id IN (SELECT value FROM json_each(CAST(readfile('%3') AS TEXT))) AND "
                           "instr(',' || lower(coalesce(tags, '')) || ',', ',bench-sql-%2-%1,') = 0;\n")
                .arg(run)
                .arg(stamp, id_file);
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write(script.toUtf8());
    // Closing the channel tells the shell that its input has ended. Without it the shell would
    // wait for more, and the unlimited wait below would never return.
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    // The id list can go only now, as the statements read it while they run.
    QFile::remove(id_file);
    std::vector<double> sql_samples;
    static const QRegularExpression real(QStringLiteral("Run Time: real ([0-9.]+)"));
    // The shell reports seconds, so a line with 0.420 becomes 420 ms, and each UPDATE contributes
    // one sample.
    for (auto it = real.globalMatch(QString::fromUtf8(shell.readAllStandardOutput())); it.hasNext();)
        sql_samples.push_back(it.next().captured(1).toDouble() * 1000.0);
    // Take the bench's tags off again (untimed) so that a kept file keeps its lists as built.
    for (const QString& prefix : {QStringLiteral("bench-app"), QStringLiteral("bench-sql")})
        for (int run = 0; run < 3; ++run) {
            BulkAction undo;
            undo.kind = BulkAction::Kind::REMOVE_TAGS;
            undo.selection = SubscriberSelection::of(first);
            // The name must be put together exactly as when it was added, prefix-stamp-run, for
            // both the application's tags and the shell's. A tag that differed would stay in a
            // kept file.
            undo.tags = {QStringLiteral("%1-%2-%3").arg(prefix, stamp).arg(run)};
            if (!BulkOperationService(*session).run(undo).success)
                ++mismatches;
        }
    // Both sides are reduced to the median of their own samples, so one slow run does not decide
    // the ratio.
    const double bulk_ms = bench::median(app_samples);
    const double bulk_sql_ms = bench::median(sql_samples);
    std::printf("%-42s %10.1f %10.1f %7.2f\n", "bulk add-tag, 100,000 selected", bulk_ms, bulk_sql_ms,
                bulk_ms / bulk_sql_ms);
    // The total covers failed steps as well as differing counts, so the caller only has to compare
    // it with zero.
    return mismatches;
}

int run(const QString& path) {
    use_database(path);
    // As the application does at every start (brings a kept file's schema up to date).
    Database::create_all_tables();
    std::unique_ptr<Session> session = Database::get_session();
    SegmentEngine engine(*session);
    std::printf("%-42s %10s %10s %7s %10s %10s\n", "segment", "app ms", "sqlite3 ms", "ratio", "app count",
                "sql count");
    int mismatches = 0;
    for (Case& c : cases()) {
        qint64 app_count = 0;
        // The count comes out of the timed call itself, so the value compared below is the one
        // left by the last timed run.
        const double app_ms = bench::time_ms([&] { app_count = engine.count_matching_subscribers(c.segment); });
        const double sql_ms = bench::shell_ms(path, c.sql);
        // The statement runs once more, because the timing call returns milliseconds and not the
        // count.
        const qint64 sql_count = shell_count(path, c.sql);
        if (app_count != sql_count)
            ++mismatches;
        // If the shell's time reads 0, the ratio is printed as 0.00 instead of dividing by zero.
        std::printf("%-42s %10.1f %10.1f %7.2f %10lld %10lld%s\n", c.name, app_ms, sql_ms,
                    sql_ms > 0 ? app_ms / sql_ms : 0.0, static_cast<long long>(app_count),
                    static_cast<long long>(sql_count), app_count == sql_count ? "" : "  COUNTS DIFFER");
        // Output to a pipe or a file is buffered, so the flush makes each finished row appear
        // while the next case is still running.
        std::fflush(stdout);
    }
    // This comes after the three cases, as it changes tags for a while and case (b) depends on
    // tags.
    mismatches += run_segment_page(path);
    return mismatches == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    static const char usage[] = "usage: segment_bench FILE [--keep] [--million]\n"
                                "  builds FILE (unless --keep and it exists; 100,000 subscribers, 1,000,000 with\n"
                                "  --million), then times segment counts, the status bar's counts and a bulk add-tag\n";
    if (const auto stop = bench::check_args(args, usage, {QStringLiteral("--keep"), QStringLiteral("--million")}))
        return *stop;
    // This has to happen before the build, the only place where the number is used. A kept file
    // retains the size it was built with.
    if (args.contains(QStringLiteral("--million")))
        kSubscribers = 1000000;
    // FILE must be the first argument. An option in its place is refused with status 2, so it is
    // not taken for a file name.
    if (args.size() < 2 || args[1].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: segment_bench FILE [--keep]\n");
        return 2;
    }
    const QString path = args[1];
    // --keep spares the build only if the file is there; with no such file it is built as usual.
    // In the other cases an existing file is deleted and made anew.
    if (!(args.contains(QStringLiteral("--keep")) && QFile::exists(path)))
        build(path);
    return run(path);
}
