// CSV import and export beside the sqlite3 shell doing the same work.
//   import_export_bench [ROWS]   (default 1,000,000)
// Import: the import worker reading the file as it goes (one statement per
// new row, one commit), alone and after the wizard's pass over the file, against the shell's ".import" into a staging
// table plus INSERT OR IGNORE ... SELECT lower(trim(email)) into the same schema. Export: the export worker (streamed
// rows, CR LF, minimal quoting) against the shell's CSV output of the same query. Peak memory is the process's.
#include "BenchArgs.h"
#include "BenchTimer.h"
#include "database/Database.h"
#include "database/Engine.h"
#include "services/import_export/CsvStream.h"
#include "services/import_export/ExportWorker.h"
#include "services/import_export/ImportWorker.h"
#include "utils/Logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace brevlon;

namespace {

long peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void use_database(const QString& path) {
    qputenv("DB_PATH", path.toUtf8());
    qunsetenv("DATABASE_URL");
    Engine::dispose();
    Database::create_all_tables();
}

double shell_seconds(const QString& db, const QString& script) {
    QProcess shell;
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {db});
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (auto status = bench::check_args(app.arguments(), "usage: import_export_bench [ROWS]\n"))
        return *status;
    const int rows = app.arguments().size() > 1 ? app.arguments().at(1).toInt() : 1000000;
    Logger::set_root_level(LogLevel::Warning);
    QTemporaryDir dir;
    const QString csv_path = dir.filePath(QStringLiteral("import.csv"));
    {
        QFile file(csv_path);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk = "Email Address,First Name,Last Name,TAGS,consent\r\n";
        for (int i = 0; i < rows; ++i) {
            chunk += QStringLiteral(" Member%1@Example.org ,First%1,\"Last, %1\",\"donor,volunteer\",yes\r\n")
                         .arg(i)
                         .toUtf8();
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }

    const QString db_path = dir.filePath(QStringLiteral("bench.db"));
    use_database(db_path);
    // What the wizard does when a file is chosen: one pass over it that
    // counts the rows and keeps the first few for the preview.
    QElapsedTimer timer;
    timer.start();
    CsvSurveyResult surveyed = CsvStream::survey(csv_path, 5);
    if (!surveyed.ok()) {
        std::fprintf(stderr, "read failed: %s\n", qPrintable(surveyed.error));
        return 1;
    }
    const double survey_s = timer.nsecsElapsed() / 1e9;
    // The import itself: the worker reads the file again as it goes.
    timer.restart();
    int imported = 0;
    {
        ImportWorker worker(*surveyed.survey, ColumnMapping::preset(surveyed.survey->headers), {});
        QObject::connect(&worker, &ImportWorker::finished, [&](const ImportResult& r) { imported = r.imported; });
        QObject::connect(&worker, &ImportWorker::error,
                         [&](const QString& e) { std::fprintf(stderr, "import failed: %s\n", qPrintable(e)); });
        worker.run();
    }
    const double import_s = timer.nsecsElapsed() / 1e9;
    const long import_peak = peak_rss_mb();

    const QString shell_db = dir.filePath(QStringLiteral("shell.db"));
    use_database(shell_db);
    Engine::dispose();
    const double shell_import_s = shell_seconds(
        shell_db, QStringLiteral(".mode csv\n.import %1 staging\n"
                                 "INSERT OR IGNORE INTO subscribers (email, name, tags, consent_given, consent_date, "
                                 "created_at, updated_at) SELECT lower(trim(\"Email Address\")), \"First Name\" || ' ' "
                                 "|| \"Last Name\", TAGS, 1, datetime('now'), datetime('now'), datetime('now') FROM "
                                 "staging;\n")
                      .arg(csv_path));

    use_database(db_path);
    ExportJob job;
    job.file_path = dir.filePath(QStringLiteral("export.csv"));
    job.fields = {ExportField::EMAIL, ExportField::NAME, ExportField::TAGS};
    int exported = 0;
    const long before_export = peak_rss_mb();
    timer.restart();
    {
        ExportWorker worker(job);
        QObject::connect(&worker, &ExportWorker::finished, [&](int n) { exported = n; });
        worker.run();
    }
    const double export_s = timer.nsecsElapsed() / 1e9;
    const long export_peak = peak_rss_mb();
    Engine::dispose();
    const double shell_export_s = shell_seconds(
        db_path, QStringLiteral(".mode csv\n.headers on\n.output %1\nSELECT email, name, tags FROM subscribers ORDER "
                                "BY id;\n")
                     .arg(dir.filePath(QStringLiteral("shell_export.csv"))));

    std::printf("rows: %d (imported %d, exported %d)\n", rows, imported, exported);
    std::printf("%-16s %10s %10s %7s %s\n", "", "brevlon s", "shell s", "ratio", "peak RSS MB");
    std::printf("%-16s %10.2f %10.2f %7.2f %ld\n", "import", import_s, shell_import_s, import_s / shell_import_s,
                import_peak);
    std::printf("%-16s %10.2f %10.2f %7.2f (the wizard's file check before the import: %.2f s)\n", "check + import",
                survey_s + import_s, shell_import_s, (survey_s + import_s) / shell_import_s, survey_s);
    std::printf("%-16s %10.2f %10.2f %7.2f %ld (before export %ld)\n", "export", export_s, shell_export_s,
                export_s / shell_export_s, export_peak, before_export);
    return 0;
}
