// Unsubscribe scan: UnsubscribeScanner over the test peers' bulk folder
// (10,000 requests) against Python's imaplib and email package doing the
// same steps (bench/unsubscribe_scan_reference.py, run by /usr/bin/python3),
// timed in the same run. Both sides log in over TLS, examine the folder,
// search, fetch every found message with BODY.PEEK[] in batches of the same
// size, parse, walk and decode the MIME parts and take the From address;
// the bench checks they find the same requests and addresses. Needs the
// test peers (source the env.sh that tools/testpeers/peers.py writes);
// talks to 127.0.0.1 only.
//
//   unsubscribe_scan_bench [RUNS] [--per-message-reference]
#include "BenchArgs.h"
#include "BenchTimer.h"
#include "services/imap/UnsubscribeScanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>
#include <functional>
#include <vector>

using namespace brevlon;

namespace {

// Times the application's unsubscribe scan against a Python reference on the same IMAP folder and
// compares the medians. The peers' manifest supplies the expected counts, and one scan request
// supplies server, login, folder and batch size to both sides. Each side is wrapped as a callable
// returning Counts; timed_in_turn alternates them, checks every result and keeps the times.
// Medians are printed only if every run found what the manifest promises, so a fast but wrong scan
// never yields a ratio.
const char* const USAGE =
    "usage: unsubscribe_scan_bench [RUNS] [--per-message-reference]\n"
    "  RUNS: timed rounds after one warm-up round, the sides in turn (default 3); medians are compared\n"
    "  --per-message-reference: also time the reference fetching one message per command\n"
    "  needs the test peers' env.sh sourced (tools/testpeers/peers.py)\n";

// Serves both as the folder to scan and as the key of its entry in the manifest.
const QString BULK_FOLDER = QStringLiteral("Bulk Requests");

// The counts start at -1 so that a failed run cannot pass for one that found nothing, and cannot
// match the expected numbers.
struct Counts {
    int requests = -1;
    int addresses = -1;
    double seconds = 0;
};

// An unreadable file or invalid JSON gives an empty object. main then finds no matching_count and
// stops before any scan.
QJsonObject manifest() {
    QFile file(qEnvironmentVariable("BREVLON_IMAP_MANIFEST"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

UnsubscribeScanRequest scan_request(const QJsonObject& peers_manifest) {
    UnsubscribeScanRequest request;
    request.server.host = QStringLiteral("127.0.0.1");
    request.server.port = qEnvironmentVariableIntValue("BREVLON_IMAP_TLS_PORT");
    request.server.username = qEnvironmentVariable("BREVLON_IMAP_USER");
    request.server.password = qEnvironmentVariable("BREVLON_IMAP_PASSWORD");
    request.server.ca_file = qEnvironmentVariable("BREVLON_TEST_CA");
    request.server.timeout_seconds = 60;
    request.folder = BULK_FOLDER;
    for (const QJsonValue& own : peers_manifest.value("own_addresses").toArray())
        request.own_addresses << own.toString();
    return request;
}

// The clock surrounds the whole scan call. Any outcome other than FOUND leaves the counts at -1,
// which makes timed_in_turn end the benchmark.
Counts app_scan(const UnsubscribeScanRequest& request) {
    QElapsedTimer timer;
    timer.start();
    const UnsubscribeScanResult result = UnsubscribeScanner::scan(request);
    Counts counts;
    counts.seconds = timer.nsecsElapsed() / 1e9;
    if (result.outcome != UnsubscribeScanResult::Outcome::FOUND) {
        std::fprintf(stderr, "scanner: %s\n", qPrintable(result.status_text()));
        return counts;
    }
    counts.requests = result.message_count;
    counts.addresses = static_cast<int>(result.findings.size());
    return counts;
}

// Runs the script as a separate process and reads one JSON object from its standard output. The
// time is the one the script reports, not a clock around the process. A batch of 1 makes it fetch
// message by message.
Counts reference_scan(const UnsubscribeScanRequest& request, const QString& script, int batch) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {script, QString::number(request.server.port), request.server.username, request.server.password,
                  request.server.ca_file, request.folder, QString::number(batch)});
    Counts counts;
    // The -1 waits without a time limit. The call also returns false if Python could not be
    // started, so that case ends here too.
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        std::fprintf(stderr, "reference failed: %s\n", python.readAllStandardError().constData());
        return counts;
    }
    const QJsonObject out = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    // A missing or non-numeric field becomes -1, so malformed output fails the comparison instead
    // of counting as zero.
    counts.requests = out.value("requests").toInt(-1);
    counts.addresses = out.value("addresses").toInt(-1);
    counts.seconds = out.value("seconds").toDouble();
    return counts;
}

// One contender: its label, the call that does a full scan, and the seconds from its timed rounds.
struct Side {
    const char* name;
    std::function<Counts()> run;
    std::vector<double> samples;
};

// Runs the sides in turn, one warm-up round and then `runs` timed rounds, so
// that a change in the machine's load during the run falls on both alike.
// Every run must find the expected counts.
bool timed_in_turn(std::vector<Side>& sides, int runs, const Counts& expected) {
    // Round 0 is the warm-up, hence the <= in the condition: with runs = 3 there are four rounds
    // and three samples a side. The counts are checked in the warm-up too, so a wrong result stops
    // the benchmark early.
    for (int round = 0; round <= runs; ++round) {
        for (Side& side : sides) {
            const Counts counts = side.run();
            if (counts.requests != expected.requests || counts.addresses != expected.addresses) {
                std::fprintf(stderr, "%s found %d requests and %d addresses, expected %d and %d\n", side.name,
                             counts.requests, counts.addresses, expected.requests, expected.addresses);
                return false;
            }
            if (round > 0)
                side.samples.push_back(counts.seconds);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString per_message_flag = QStringLiteral("--per-message-reference");
    // The flag is passed along as an accepted option; a returned value ends the program with that
    // exit code.
    if (const auto stop = bench::check_args(args, USAGE, {per_message_flag}))
        return *stop;
    if (qEnvironmentVariable("BREVLON_IMAP_TLS_PORT").isEmpty()) {
        std::fprintf(stderr, "start the test peers and source their env.sh first\n%s", USAGE);
        return 2;
    }
    int runs = 3;
    // Every argument except the flag is read as the number of runs, the last one winning. Zero,
    // negative numbers and text that is not a number all become 1, so there is at least one sample
    // for the median.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] != per_message_flag)
            runs = std::max(1, args[i].toInt());
    const bool per_message = args.contains(per_message_flag);
    qputenv("LOG_LEVEL", "WARNING");

    // The script is found through a source directory fixed at build time, so the benchmark can be
    // started from any directory.
    const QString script = QDir(QStringLiteral(BREVLON_BENCH_SOURCE_DIR)).filePath("unsubscribe_scan_reference.py");
    const QJsonObject peers_manifest = manifest();
    const QJsonObject folder = peers_manifest.value("folders").toObject().value(BULK_FOLDER).toObject();
    Counts expected;
    expected.requests = folder.value("matching_count").toInt(-1);
    expected.addresses = folder.value("addresses").toArray().size();
    // Catches a missing manifest, a missing folder and an empty one. It also ensures the expected
    // count is positive, so the -1 of a failed run can never equal it.
    if (expected.requests <= 0) {
        std::fprintf(stderr, "the peers' manifest has no folder \"%s\"\n", qPrintable(BULK_FOLDER));
        return 2;
    }
    const UnsubscribeScanRequest request = scan_request(peers_manifest);
    // Taken from the request itself, so the reference fetches in the same batch size even if the
    // scanner's default changes.
    const int batch = request.fetch_batch;

    std::printf("scanning \"%s\": %d requests, %d addresses; medians of %d runs after a warm-up\n",
                qPrintable(BULK_FOLDER), expected.requests, expected.addresses, runs);
    // The order matters, as the medians below are read by index. The lambdas refer to request,
    // script and batch, which stay alive in main until the runs are over.
    std::vector<Side> sides{{"UnsubscribeScanner", [&] { return app_scan(request); }, {}},
                            {"reference", [&] { return reference_scan(request, script, batch); }, {}}};
    if (per_message)
        sides.push_back({"reference, one per FETCH", [&] { return reference_scan(request, script, 1); }, {}});
    // Exit code 1 means a run failed or found the wrong counts; 2 means the benchmark could not be
    // set up.
    if (!timed_in_turn(sides, runs, expected))
        return 1;
    const double ours = bench::median(sides[0].samples);
    const double reference = bench::median(sides[1].samples);
    std::printf("%-52s %10.3f s\n", "UnsubscribeScanner", ours);
    std::printf("%-52s %10.3f s\n", qPrintable(QStringLiteral("imaplib + email, %1 messages per FETCH").arg(batch)),
                reference);
    // This ratio is of times, so lower is better: 2.0 s against 2.5 s gives 0.80.
    std::printf("ratio %.2f (goal <= 1)\n", ours / reference);
    if (per_message) {
        // Index 2 exists only when the flag added the third side, hence the same condition as
        // above.
        const double one_by_one = bench::median(sides[2].samples);
        std::printf("%-52s %10.3f s (ratio %.2f)\n", "imaplib + email, one message per FETCH", one_by_one,
                    ours / one_by_one);
    }
    return 0;
}
