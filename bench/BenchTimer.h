#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Shared helpers of the benchmark programs: medians of repeated runs, and the
// same SQL timed by the sqlite3 shell for comparison.
namespace bench {

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Median milliseconds of fn over runs calls (after one warm-up call).
inline double time_ms(const std::function<void()>& fn, int runs = 5) {
    fn();
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(samples);
}

// Median "Run Time: real" of the statement in the sqlite3 shell (one warm-up, then runs times).
// setup runs first and is not timed; output goes to /dev/null.
inline double shell_ms(const QString& db, const QString& sql, int runs = 5, const QString& setup = QString()) {
    QString script =
        QStringLiteral(".output /dev/null\n") + setup + QStringLiteral("\n") + sql + QStringLiteral("\n.timer on\n");
    for (int i = 0; i < runs; ++i)
        script += sql + QStringLiteral("\n");
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {db});
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const QString out = QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError());
    static const QRegularExpression re(QStringLiteral("Run Time: real ([0-9.]+)"));
    std::vector<double> samples;
    for (auto it = re.globalMatch(out); it.hasNext();)
        samples.push_back(it.next().captured(1).toDouble() * 1000.0);
    // A statement list may report one line per statement; sum them per run.
    if (static_cast<int>(samples.size()) > runs) {
        const size_t per_run = samples.size() / static_cast<size_t>(runs);
        std::vector<double> summed;
        for (size_t r = 0; r < static_cast<size_t>(runs); ++r) {
            double total = 0;
            for (size_t k = 0; k < per_run; ++k)
                total += samples[r * per_run + k];
            summed.push_back(total);
        }
        samples = summed;
    }
    if (samples.empty())
        std::fprintf(stderr, "sqlite3 shell gave no timing:\n%s\n", qPrintable(out));
    return median(samples);
}

// For statements faster than the shell timer's millisecond resolution: the
// whole shell process running the statement reps times, minus the same
// process running a trivial statement reps times, divided by reps.
inline double shell_ms_repeated(const QString& db, const QString& sql, int reps = 2000) {
    const auto run = [&](const QString& statement) {
        QString script = QStringLiteral(".output /dev/null\n");
        for (int i = 0; i < reps; ++i)
            script += statement + QStringLiteral("\n");
        std::vector<double> samples;
        for (int r = 0; r < 3; ++r) {
            QProcess shell;
            QElapsedTimer timer;
            timer.start();
            shell.start(QStringLiteral("sqlite3"), {db});
            shell.write(script.toUtf8());
            shell.closeWriteChannel();
            shell.waitForFinished(-1);
            samples.push_back(timer.nsecsElapsed() / 1e6);
        }
        return median(samples);
    };
    const double with_sql = run(sql);
    const double baseline = run(QStringLiteral("SELECT 1;"));
    return std::max(0.0, (with_sql - baseline) / reps);
}

inline void print_header() {
    std::printf("%-44s %12s %12s %8s\n", "operation", "app ms", "sqlite3 ms", "ratio");
}

inline void print_row(const char* name, double app, double shell) {
    std::printf("%-44s %12.3f %12.3f %8.2f\n", name, app, shell, shell > 0 ? app / shell : 0.0);
    std::fflush(stdout);
}

} // namespace bench
