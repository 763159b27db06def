// Subscriber data-layer benchmark.
//   subscriber_bench generate FILE [N]   writes a database with N subscribers (default 1,000,000)
//   subscriber_bench run FILE            times repository operations beside the sqlite3 shell
#include "BenchArgs.h"
#include "BenchTimer.h"
#include "database/Database.h"
#include "database/Engine.h"
#include "repositories/SubscriberRepository.h"
#include "utils/DateTimeText.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

using namespace brevlon;

// Builds a reproducible subscriber database and times repository calls on it beside equivalent SQL
// in the sqlite3 shell. The generate command fills the file from a seeded random generator; the
// run command opens such a file and prints one row per operation. Both point the process at the
// file through use_database before opening a session, and both take their rows from
// make_subscriber. The bulk insert is rolled back on each side, so a file can be measured again
// and again.
static const char* FIRST[] = {"james",  "mary",    "john",      "patricia", "robert",  "jennifer", "michael",
                              "linda",  "william", "elizabeth", "david",    "barbara", "richard",  "susan",
                              "joseph", "jessica", "thomas",    "sarah",    "charles", "karen",    "amara",
                              "chen",   "fatima",  "luis",      "noor"};
static const char* LAST[] = {"smith",     "johnson",  "williams",  "brown",  "jones",    "garcia", "miller",   "davis",
                             "rodriguez", "martinez", "hernandez", "lopez",  "gonzalez", "wilson", "anderson", "thomas",
                             "taylor",    "moore",    "jackson",   "martin", "okafor",   "nguyen", "khan"};
static const char* DOMAINS[] = {"gmail.com",   "yahoo.com", "outlook.com", "hotmail.com",      "icloud.com",
                                "example.org", "proton.me", "aol.com",     "mail.example.net", "charity.org.uk"};
static const char* TAGS[] = {"newsletter", "donor",      "volunteer", "events", "board",
                             "monthly",    "major-gift", "alumni",    "press",  "partner"};

// The array length is deduced from the argument, and bounded(N) yields 0 to N - 1, so the index
// stays inside whichever list is passed.
template <size_t N> static const char* pick(const char* (&arr)[N], QRandomGenerator& rng) {
    return arr[rng.bounded(static_cast<quint32>(N))];
}

// DATABASE_URL is cleared so that DB_PATH alone names the database. Disposing of the engine comes
// last and before any session is opened, so that no engine set up for an earlier path stays in
// use.
static void use_database(const QString& path) {
    qputenv("DB_PATH", path.toUtf8());
    qunsetenv("DATABASE_URL");
    Engine::dispose();
}

// The order of the random draws fixes the data: adding, removing or moving one changes every
// subscriber after it for the same seed.
static Subscriber make_subscriber(qint64 i, QRandomGenerator& rng, const QString& prefix = QString()) {
    const QString first = QString::fromLatin1(pick(FIRST, rng));
    const QString last = QString::fromLatin1(pick(LAST, rng));
    const QString email =
        QStringLiteral("%1%2.%3%4@%5").arg(prefix, first, last).arg(i).arg(QString::fromLatin1(pick(DOMAINS, rng)));
    Subscriber s;
    s.set_email(email);
    // About two in three subscribers get a name, written with capitals as in "James Smith"; the
    // rest keep none.
    if (rng.bounded(3) != 0)
        s.set_name(first.at(0).toUpper() + first.mid(1) + " " + last.at(0).toUpper() + last.mid(1));
    // About 70 percent consent, dated 0 to 999 days back. Flag and date are set together because
    // the consented count asks for both.
    if (rng.bounded(10) < 7) {
        s.set_consent_given(true);
        s.set_consent_date(utc_now().addDays(-static_cast<int>(rng.bounded(1000))));
    }
    QStringList tags;
    // Draws 0 to 3 tags independently, so the same tag can be drawn twice.
    const int count = static_cast<int>(rng.bounded(4));
    for (int t = 0; t < count; ++t)
        tags << QString::fromLatin1(pick(TAGS, rng));
    s.set_tags(tags);
    return s;
}

static int generate(const QString& path, qint64 n) {
    // The -wal and -shm files belong to the old database and must go with it, or SQLite could find
    // a stale log beside the new file.
    QFile::remove(path);
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    use_database(path);
    Database::create_all_tables();
    auto session = Database::get_session();
    SubscriberRepository repo(*session);
    // The fixed seed makes repeated runs draw the same names, domains and tags.
    QRandomGenerator rng(42);
    const qint64 chunk = 50000;
    // done is both the progress count and the number in the address, so it runs on across batches.
    // For n = 120,000 the batches hold 50,000, 50,000 and 20,000, which bounds the memory held at
    // once.
    for (qint64 done = 0; done < n;) {
        std::vector<Subscriber> batch;
        for (qint64 i = 0; i < chunk && done < n; ++i, ++done)
            batch.push_back(make_subscriber(done, rng));
        repo.create_many(batch);
    }
    session->commit();
    // ANALYZE stores table statistics in the database, where the query planner finds them for the
    // application and the shell alike.
    session->execute("ANALYZE");
    session->commit();
    std::printf("wrote %lld subscribers to %s\n", static_cast<long long>(n), qPrintable(path));
    return 0;
}

static int run(const QString& path) {
    use_database(path);
    auto session = Database::get_session();
    SubscriberRepository repo(*session);
    // Takes the address of the row at offset 400,000, deep in the table. The file must hold more
    // than 400,000 subscribers, because front() needs a non-empty list.
    const QString probe = repo.get_all(1, 400000).front().email();
    const QString cols =
        "SELECT id, created_at, updated_at, email, name, tags, consent_given, consent_date FROM subscribers";

    bench::print_header();
    // Very short statements go through shell_ms_repeated, as a single run is too brief for the
    // shell's timer.
    bench::print_row("get_all(50, 0)", bench::time_ms([&] { repo.get_all(50, 0); }),
                     bench::shell_ms_repeated(path, cols + " ORDER BY id LIMIT 50 OFFSET 0;"));
    bench::print_row("get_all(50, 500000)", bench::time_ms([&] { repo.get_all(50, 500000); }),
                     bench::shell_ms(path, cols + " ORDER BY id LIMIT 50 OFFSET 500000;"));
    bench::print_row("count", bench::time_ms([&] { repo.count(); }),
                     bench::shell_ms_repeated(path, "SELECT COUNT(*) FROM subscribers;", 200));
    bench::print_row("count_consented", bench::time_ms([&] { repo.count_consented(); }),
                     bench::shell_ms(path, "SELECT COUNT(*) FROM subscribers WHERE consent_given = 1 AND "
                                           "consent_date IS NOT NULL;"));
    // The address goes into the SQL without escaping, which works because generated addresses
    // contain no quotes.
    bench::print_row("find_by_email", bench::time_ms([&] { repo.find_by_email(probe); }, 50),
                     bench::shell_ms_repeated(path, cols + " WHERE email = '" + probe + "' LIMIT 2;"));
    bench::print_row("search_by_email('%smith%')", bench::time_ms([&] { repo.search_by_email("%smith%"); }, 3),
                     bench::shell_ms(path, cols + " WHERE email LIKE '%smith%' ORDER BY id;", 3));

    // create_many of 100,000 in one transaction, rolled back so the file stays the same.
    QRandomGenerator rng(7);
    // Built before timing starts, so making up the data is not measured. The prefix "new" keeps
    // these addresses apart from the ones generate wrote.
    std::vector<Subscriber> fresh;
    for (qint64 i = 0; i < 100000; ++i)
        fresh.push_back(make_subscriber(i, rng, "new"));
    const double app_insert = bench::time_ms(
        [&] {
            // Each pass inserts a fresh copy, so nothing create_many does to its argument carries
            // over to the next. The rollback removes the rows, which lets the same addresses go in
            // again.
            std::vector<Subscriber> copy = fresh;
            repo.create_many(copy);
            session->rollback();
        },
        3);
    QString inserts = "BEGIN;\n";
    for (const Subscriber& s : fresh) {
        const QVariantList v = s.column_values();
        // Turns a value into an SQL literal: null becomes NULL, and quotes inside text are
        // doubled, so O'Neil becomes 'O''Neil'.
        const auto quote = [](const QVariant& x) {
            return x.isNull() ? QStringLiteral("NULL") : "'" + x.toString().replace("'", "''") + "'";
        };
        const QString now = to_db_text(utc_now());
        // The placeholders are filled by one arg call, so a percent sign inside a value is not
        // taken for another placeholder. %1 serves both timestamps, and the consent flag v[3] goes
        // in unquoted.
        inserts += QStringLiteral("INSERT INTO subscribers (created_at, updated_at, email, name, tags, consent_given, "
                                  "consent_date) VALUES ('%1', '%1', %2, %3, %4, %5, %6);\n")
                       .arg(now, quote(v[0]), quote(v[1]), quote(v[2]), v[3].toString(), quote(v[4]));
    }
    // Ends the script as the application side ends its pass, leaving the file unchanged.
    inserts += "ROLLBACK;";
    bench::print_row("create_many(100000) one transaction", app_insert, bench::shell_ms(path, inserts, 3));
    return 0;
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    static const char usage[] = "usage: subscriber_bench generate FILE [N] | run FILE\n";
    if (const auto stop = bench::check_args(args, usage))
        return *stop;
    // Without N a million subscribers are written, enough for the deep offsets that run reads.
    if (args.size() >= 3 && args[1] == "generate")
        return generate(args[2], args.size() > 3 ? args[3].toLongLong() : 1000000);
    if (args.size() >= 3 && args[1] == "run")
        return run(args[2]);
    std::fprintf(stderr, "usage: subscriber_bench generate FILE [N] | run FILE\n");
    return 2;
}
