// Subscriber page loader benchmark.
//   subscriber_page_bench run FILE   times pages of the subscriber list beside the same SQL in the sqlite3 shell
// Make FILE with: subscriber_bench generate FILE 1000000
#include "BenchArgs.h"
#include "BenchTimer.h"
#include "database/Database.h"
#include "database/Engine.h"
#include "repositories/SubscriberPageQuery.h"

#include <QCoreApplication>

#include <cstdio>

using namespace brevlon;

// The statement with its ? and ?N parameters written out as SQL literals.
static QString with_literals(const QString& sql, const QVariantList& params) {
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] != QLatin1Char('?')) {
            out += sql[i];
            continue;
        }
        qsizetype j = i + 1;
        while (j < sql.size() && sql[j].isDigit())
            ++j;
        const int index = j > i + 1 ? sql.mid(i + 1, j - i - 1).toInt() - 1 : next;
        next = index + 1;
        const QVariant& v = params.at(index);
        out += v.typeId() == QMetaType::QString ? "'" + v.toString().replace("'", "''") + "'" : v.toString();
        i = j - 1;
    }
    return out;
}

// The statements the loader ran for its last page, as one sqlite3 script line.
static QString shell_sql(const SubscriberPageQuery& query) {
    QString script;
    for (const SubscriberPageQuery::Step& step : query.last_steps())
        script += with_literals(step.sql, step.params) + "; ";
    return script.trimmed();
}

static int run(const QString& path) {
    qputenv("DB_PATH", path.toUtf8());
    qunsetenv("DATABASE_URL");
    Engine::dispose();
    auto session = Database::get_session();
    SubscriberPageQuery query(*session);
    const qint64 size = 50;

    struct Case {
        const char* name;
        qint64 page;
        QString search;
        bool fast; // below the shell timer's resolution: time by repetition
    };
    const Case cases[] = {
        {"page 0, no search", 0, QString(), true},
        {"page 10,000, no search", 10000, QString(), false},
        {"page 0, search \"smith\"", 0, QStringLiteral("smith"), false},
        {"page 0, search \"a\"", 0, QStringLiteral("a"), false},
        {"page 0, search \"zzzz-no-match\"", 0, QStringLiteral("zzzz-no-match"), false},
    };
    bench::print_header();
    for (const Case& c : cases) {
        qint64 total = 0;
        const double app = bench::time_ms([&] { total = query.load(c.page, size, c.search).total; }, c.fast ? 25 : 5);
        const QString sql = shell_sql(query);
        const double shell = c.fast ? bench::shell_ms_repeated(path, sql, 500) : bench::shell_ms(path, sql, 5);
        bench::print_row(c.name, app, shell);
        std::fprintf(stderr, "  %s: total %lld\n", c.name, static_cast<long long>(total));
    }
    return 0;
}

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const auto stop = bench::check_args(args, "usage: subscriber_page_bench run FILE\n"))
        return *stop;
    if (args.size() >= 3 && args[1] == "run")
        return run(args[2]);
    std::fprintf(stderr, "usage: subscriber_page_bench run FILE\n");
    return 2;
}
