// Sending throughput: BatchQueue with SMTPSender against a plain libcurl loop
// that hands the same messages, byte for byte and built before timing, to the
// same local SMTP server over one connection kept open (both sides reuse
// their connection). Needs the test peers (source the env.sh that
// tools/testpeers/peers.py writes); talks to 127.0.0.1 only.
//
//   sending_bench [count] [plain|starttls]   defaults: 2000, both modes
#include "BenchArgs.h"
#include "database/Database.h"
#include "database/Engine.h"
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/SettingsManager.h"
#include "services/sending/BatchQueue.h"
#include "services/sending/EmailMessage.h"
#include "services/smtp/MailLibraries.h"
#include "services/smtp/PreparedSmtpMessage.h"
#include "services/smtp/SMTPSender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace brevlon;

namespace {

// Measures how many messages a second the application's sending road reaches against a bare
// libcurl loop, once for each chosen server mode. For a mode, main stores subscribers, lets a
// capturing sender collect the bytes the queue would send, replays those bytes through the plain
// loop, then queues and sends a second campaign to the same subscribers for real. The capture has
// to come before the loop, since its output is the loop's input. Both roads take host, port, login
// and CA from the same Server value, and each is measured for wall time and process CPU time.
struct Server {
    QString mode;
    int port = 0;
    bool tls = false;
    QString user, password, ca_file;
};

// Read position within one message while libcurl pulls it out in pieces. It points at the message
// text without owning it, so both must stay alive until the transfer ends.
struct Upload {
    const std::string* data;
    size_t offset = 0;
};

// libcurl calls this repeatedly and takes a return of 0 as the end of the data. The minimum keeps
// offset from passing the size, so the unsigned subtraction cannot wrap. A 20,000 byte message
// read into a 16,384 byte buffer gives 16,384, then 3,616, then 0.
size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
    auto& upload = *static_cast<Upload*>(user);
    const size_t n = std::min(size * count, upload.data->size() - upload.offset);
    std::memcpy(buffer, upload.data->data() + upload.offset, n);
    upload.offset += n;
    return n;
}

struct WireMessage {
    std::string rcpt;
    std::string data;
};

// Keeps what the application would put on the wire instead of sending it.
class CapturingSender : public EmailSenderProtocol {
  public:
    explicit CapturingSender(std::shared_ptr<SMTPSender> inner) : inner_(std::move(inner)) {}
    std::vector<WireMessage> captured;

    // Preparation goes to the real SMTPSender, which is what makes the captured bytes the ones the
    // application would send.
    std::unique_ptr<PreparedSend> prepare(const EmailMessage& message, const HeaderList& headers) override {
        return inner_->prepare(message, headers);
    }
    // The cast is to a reference, so a prepared message of another type throws std::bad_cast
    // rather than being skipped. Success with code 250 lets the queue carry on as if a server had
    // accepted the message.
    SendResult deliver(const PreparedSend& prepared) override {
        const auto& ready = dynamic_cast<const PreparedSmtpMessage&>(prepared);
        // The recipient is stored already in angle brackets, the form the plain loop hands to
        // libcurl as an envelope address.
        captured.push_back({"<" + ready.message().to_email().toStdString() + ">", ready.data});
        return SendResult::success_result(ready.message_id, 250);
    }
    SendResult send(const EmailMessage& message) override { return deliver(*prepare(message, {})); }
    bool validate_email(const QString& address) const override { return inner_->validate_email(address); }
    SendResult send_test_email(const QString&, const QString&, const QString&) override { return {}; }
    bool is_subscription_tracking_enabled() override { return false; }

  private:
    std::shared_ptr<SMTPSender> inner_;
};

// Used for the captured run and the real one alike, so messages are prepared under the same
// settings in both.
SMTPConfig smtp_config(const Server& server) {
    SMTPConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = server.port;
    config.use_tls = server.tls;
    config.username = server.user;
    config.password = server.password;
    config.ca_file = server.ca_file;
    return config;
}

// Stores a campaign whose subject and body hold placeholders, so every recipient needs text of
// their own. The id is read after create, which has to have filled it in.
qint64 bench_campaign(Session& session, const QString& name) {
    Campaign campaign(name, QStringLiteral("Spring appeal, {{first_name}}"),
                      QStringLiteral("<p>Hello {{first_name}}, thank you for your support.</p>{{unsubscribe_links}}"));
    campaign.set_from_email(QStringLiteral("news@example.org"));
    campaign.set_from_name(QStringLiteral("News"));
    CampaignRepository(session).create(campaign);
    session.commit();
    return *campaign.id();
}

QList<qint64> bench_subscribers(Session& session, const Server& server, int count) {
    QList<qint64> ids;
    SubscriberRepository subscribers(session);
    for (int i = 0; i < count; ++i) {
        Subscriber s(QStringLiteral("bench+%1%2@example.org").arg(server.mode).arg(i), QStringLiteral("Ann Lee"));
        s.give_consent();
        subscribers.create(s);
        ids << *s.id();
    }
    session.commit();
    return ids;
}

// The reference: a bare libcurl loop, same connection settings, one handle
// (so one connection and one login) for every message.
double plain_loop(const Server& server, const std::vector<WireMessage>& messages) {
    const int count = static_cast<int>(messages.size());
    size_t bytes = 0;
    for (const WireMessage& message : messages)
        bytes += message.data.size();
    // The divisor is at least 1, so an empty list prints 0 instead of dividing by zero.
    std::printf("  both sides: %zu bytes per message on average\n", bytes / std::max<size_t>(1, messages.size()));
    const QByteArray url = QStringLiteral("smtp://127.0.0.1:%1").arg(server.port).toUtf8();
    const QByteArray user = server.user.toUtf8(), password = server.password.toUtf8(), ca = server.ca_file.toUtf8();
    QElapsedTimer timer;
    timer.start();
    int failures = 0;
    // Created after the timer starts, so connecting and logging in count towards the loop's time.
    // Keeping this handle for all messages is what lets libcurl reuse the connection.
    CURL* h = curl_easy_init();
    for (int i = 0; i < count; ++i) {
        curl_slist* rcpts = curl_slist_append(nullptr, messages[i].rcpt.c_str());
        Upload upload{&messages[i].data};
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        // curl_easy_setopt is variadic and reads this option as a long, hence the casts.
        // CURLUSESSL_ALL makes the transfer fail if TLS cannot be had, so a starttls run never
        // falls back to plain text.
        curl_easy_setopt(h, CURLOPT_USE_SSL, server.tls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
        if (server.tls)
            curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, "<news@example.org>");
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpts);
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, read_upload);
        // libcurl keeps only the pointer. The Upload lives in the loop body and so outlasts the
        // curl_easy_perform call that reads from it.
        curl_easy_setopt(h, CURLOPT_READDATA, &upload);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(messages[i].data.size()));
        if (curl_easy_perform(h) != CURLE_OK)
            ++failures;
        // libcurl does not copy the recipient list, so the handle must let go of it before it is
        // freed.
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
        curl_slist_free_all(rcpts);
    }
    // Cleanup comes before the clock is read, so closing the connection is part of the measured
    // time.
    curl_easy_cleanup(h);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (failures)
        std::printf("  plain loop: %d failures\n", failures);
    return count / seconds;
}

// What the queue would hand over for the campaign: the same road with the
// transfer left out, untimed.
std::vector<WireMessage> captured_messages(const Server& server, const QList<qint64>& ids, SettingsManager& settings) {
    // Runs a campaign of its own through the queue, with the capturing sender in place of the real
    // one. The later measured run creates a second campaign, so this one does not use up its
    // pending messages.
    std::unique_ptr<Session> session = Database::get_session();
    const qint64 campaign_id = bench_campaign(*session, QStringLiteral("Bench capture %1").arg(server.mode));
    auto capture = std::make_shared<CapturingSender>(std::make_shared<SMTPSender>(smtp_config(server)));
    BatchConfig batch;
    batch.max_per_second = 0;
    BatchQueue queue(*session, capture, std::make_shared<RateLimiter>(1000000), RetryPolicy(), batch, nullptr, {},
                     &settings);
    queue.queue_campaign(campaign_id, ids);
    queue.process_all_pending(campaign_id);
    // The sender is still held by a shared pointer here, so the explicit move is needed to hand
    // the messages over without copying them all.
    return std::move(capture->captured);
}

// The application's road: subscribers in the database, queued, then sent
// through BatchQueue and SMTPSender with per-message personalisation.
double batch_queue_run(const Server& server, const QList<qint64>& ids, SettingsManager& settings, double* queue_ms) {
    // Session, campaign and queue are set up before the timer starts. The time then covers
    // queueing and sending together, while queue_ms reports the queueing part alone. With 2,000
    // messages, 100 ms of queueing and 3.9 s of sending, the result is 2000 / 4.0 = 500 messages a
    // second.
    std::unique_ptr<Session> session = Database::get_session();
    const qint64 campaign_id = bench_campaign(*session, QStringLiteral("Bench %1").arg(server.mode));
    BatchConfig batch;
    batch.max_per_second = 0; // pace off for the measurement
    BatchQueue queue(*session, std::make_shared<SMTPSender>(smtp_config(server)),
                     std::make_shared<RateLimiter>(1000000), RetryPolicy(), batch, nullptr, {}, &settings);
    QElapsedTimer timer;
    timer.start();
    queue.queue_campaign(campaign_id, ids);
    *queue_ms = timer.nsecsElapsed() / 1e6;
    const BatchResult result = queue.process_all_pending(campaign_id);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Only the first error is printed; value(0) gives an empty string if the list holds none.
    if (result.failed)
        std::printf("  batch queue: %d failures (%s)\n", result.failed, qPrintable(result.errors.value(0)));
    return ids.size() / seconds;
}

// CPU time of this process (every thread) so far, in milliseconds.
double process_cpu_ms() {
    // Adds user and system time. A timeval of 1 s and 500,000 µs becomes 1000 + 500 = 1500 ms.
    // Callers take the difference of two readings.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// What the process holds in memory now (not its peak), in MB.
double resident_mb() {
    // Reads the VmRSS line, which Linux gives in kB: "VmRSS: 204800 kB" loses its six-character
    // label, is cut at the space and becomes 204800 / 1024 = 200 MB. Returns 0 where the file or
    // the line is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (const auto stop = bench::check_args(app.arguments(), "usage: sending_bench [COUNT] [plain|starttls]\n"
                                                             "  needs the test peers' env.sh sourced\n"))
        return *stop;
    MailLibraries::initialize();
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    if (qEnvironmentVariable("BREVLON_SMTP_PLAIN_PORT").isEmpty()) {
        std::fprintf(stderr, "start the test peers and source their env.sh first\n");
        return 2;
    }
    // The database and the settings both go into a temporary directory that is removed on exit.
    // The paths must be set before the tables are created and SettingsManager is constructed, or
    // the user's own data could be touched.
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    qputenv("DB_PATH", dir.filePath(QStringLiteral("bench.db")).toUtf8());
    qputenv("LOG_LEVEL", "WARNING");
    Engine::dispose();
    Database::create_all_tables();
    SettingsManager settings;
    settings.set_sender_email(QStringLiteral("office@example.org"));

    std::vector<Server> servers;
    const QString user = qEnvironmentVariable("BREVLON_SMTP_USER");
    const QString password = qEnvironmentVariable("BREVLON_SMTP_PASSWORD");
    if (only.isEmpty() || only == "plain")
        servers.push_back(
            {"plain", qEnvironmentVariableIntValue("BREVLON_SMTP_PLAIN_PORT"), false, user, password, {}});
    if (only.isEmpty() || only == "starttls")
        servers.push_back({"starttls", qEnvironmentVariableIntValue("BREVLON_SMTP_STARTTLS_PORT"), true, user, password,
                           qEnvironmentVariable("BREVLON_TEST_CA")});

    std::printf("sending %d messages per run, each side over one kept connection\n", count);
    for (const Server& server : servers) {
        std::unique_ptr<Session> session = Database::get_session();
        const QList<qint64> ids = bench_subscribers(*session, server, count);
        double reference = 0;
        double reference_cpu = 0;
        {
            // The inner block ends the life of the captured messages before resident memory is
            // read for the queue's run.
            const std::vector<WireMessage> messages = captured_messages(server, ids, settings);
            const double cpu = process_cpu_ms();
            reference = plain_loop(server, messages);
            reference_cpu = (process_cpu_ms() - cpu) / count;
        }
        double queue_ms = 0;
        const double resident_before = resident_mb();
        // This reading surrounds the whole call, so creating the campaign counts as CPU time
        // although it lies outside the throughput timer.
        const double cpu = process_cpu_ms();
        const double ours = batch_queue_run(server, ids, settings, &queue_ms);
        const double ours_cpu = (process_cpu_ms() - cpu) / count;
        std::printf("%-9s resident memory around the queue's run: %.0f MB before, %.0f MB after\n",
                    qPrintable(server.mode), resident_before, resident_mb());
        // The ratio is the queue's rate over the loop's, so higher is better: 450 against 500
        // messages a second gives 0.90.
        std::printf("%-9s libcurl loop %8.1f msg/s | BatchQueue+SMTPSender %8.1f msg/s (queueing %.0f ms) | "
                    "ratio %.2f (goal >= 0.9)\n",
                    qPrintable(server.mode), reference, ours, queue_ms, ours / reference);
        // The server shares the machine: what the client burns, it cannot use.
        std::printf("%-9s client CPU per message: libcurl loop %.3f ms, BatchQueue+SMTPSender %.3f ms\n",
                    qPrintable(server.mode), reference_cpu, ours_cpu);
    }
    return 0;
}
