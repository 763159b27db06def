// Sending throughput: BatchQueue with SMTPSender against a plain libcurl loop
// that hands already-built messages to the same local SMTP server over one
// connection kept open (both sides reuse their connection). Needs the test peers (source the
// env.sh that tools/testpeers/peers.py writes); talks to 127.0.0.1 only.
//
//   sending_bench [count] [plain|starttls]   defaults: 2000, both modes
//   BENCH_SYNC_NORMAL=1   run the queue's connection with synchronous=NORMAL
//                         (WAL commits without fsync) to show what the
//                         per-delivery commit costs on this disk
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
#include "services/smtp/SMTPSender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <string>
#include <vector>

using namespace brevlon;

namespace {

struct Server {
    QString mode;
    int port = 0;
    bool tls = false;
    QString user, password, ca_file;
};

struct Upload {
    const std::string* data;
    size_t offset = 0;
};

size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
    auto& upload = *static_cast<Upload*>(user);
    const size_t n = std::min(size * count, upload.data->size() - upload.offset);
    std::memcpy(buffer, upload.data->data() + upload.offset, n);
    upload.offset += n;
    return n;
}

// The loop sends what the application would put on the wire for the same
// campaign (same composer, parts, headers and size), built before timing, so
// the ratio shows the queue's own per-message cost and not a smaller message.
std::string built_message(const QString& mode, int i) {
    EmailMessage message(
        QStringLiteral("bench+%1%2@example.org").arg(mode).arg(i), QStringLiteral("Spring appeal, {{first_name}}"),
        QStringLiteral("<p>Hello {{first_name}}, thank you for your support.</p>"
                       "<p><a href=\"mailto:office@example.org?subject=unsubscribe\">Unsubscribe</a></p>"),
        QStringLiteral("news@example.org"), QStringLiteral("News"));
    message.set_to_name(QStringLiteral("Ann Lee"));
    message.set_personalizations({{QStringLiteral("first_name"), QStringLiteral("Ann")}});
    message.set_header(QStringLiteral("List-Unsubscribe"),
                       QStringLiteral("<mailto:office@example.org?subject=unsubscribe>"));
    return SMTPSender::compose(message, SMTPSender::new_message_id());
}

// The reference: a bare libcurl loop, same connection settings, one handle
// (so one connection and one login) for every message.
double plain_loop(const Server& server, int count) {
    std::vector<std::string> messages;
    size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        messages.push_back(built_message(server.mode, i));
        bytes += messages.back().size();
    }
    std::printf("  libcurl loop: %zu bytes per message on average\n", bytes / std::max<size_t>(1, messages.size()));
    const QByteArray url = QStringLiteral("smtp://127.0.0.1:%1").arg(server.port).toUtf8();
    const QByteArray user = server.user.toUtf8(), password = server.password.toUtf8(), ca = server.ca_file.toUtf8();
    QElapsedTimer timer;
    timer.start();
    int failures = 0;
    CURL* h = curl_easy_init();
    for (int i = 0; i < count; ++i) {
        const std::string rcpt = "<bench+" + server.mode.toStdString() + std::to_string(i) + "@example.org>";
        curl_slist* rcpts = curl_slist_append(nullptr, rcpt.c_str());
        Upload upload{&messages[i]};
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_USE_SSL, server.tls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
        if (server.tls)
            curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, "<news@example.org>");
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpts);
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, read_upload);
        curl_easy_setopt(h, CURLOPT_READDATA, &upload);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(messages[i].size()));
        if (curl_easy_perform(h) != CURLE_OK)
            ++failures;
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
        curl_slist_free_all(rcpts);
    }
    curl_easy_cleanup(h);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (failures)
        std::printf("  plain loop: %d failures\n", failures);
    return count / seconds;
}

// The application's road: subscribers in the database, queued, then sent
// through BatchQueue and SMTPSender with per-message personalisation.
double batch_queue_run(const Server& server, int count, SettingsManager& settings, double* queue_ms) {
    std::unique_ptr<Session> session = Database::get_session();
    if (qEnvironmentVariableIsSet("BENCH_SYNC_NORMAL"))
        session->connection().exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    Campaign campaign(QStringLiteral("Bench %1").arg(server.mode), QStringLiteral("Spring appeal, {{first_name}}"),
                      QStringLiteral("<p>Hello {{first_name}}, thank you for your support.</p>{{unsubscribe_links}}"));
    campaign.set_from_email(QStringLiteral("news@example.org"));
    campaign.set_from_name(QStringLiteral("News"));
    CampaignRepository(*session).create(campaign);
    QList<qint64> ids;
    SubscriberRepository subscribers(*session);
    for (int i = 0; i < count; ++i) {
        Subscriber s(QStringLiteral("bench+%1%2@example.org").arg(server.mode).arg(i), QStringLiteral("Ann Lee"));
        s.give_consent();
        subscribers.create(s);
        ids << *s.id();
    }
    session->commit();

    SMTPConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = server.port;
    config.use_tls = server.tls;
    config.username = server.user;
    config.password = server.password;
    config.ca_file = server.ca_file;
    BatchConfig batch;
    batch.max_per_second = 0; // pace off for the measurement
    BatchQueue queue(*session, std::make_shared<SMTPSender>(config), std::make_shared<RateLimiter>(1000000),
                     RetryPolicy(), batch, nullptr, {}, &settings);
    QElapsedTimer timer;
    timer.start();
    queue.queue_campaign(*campaign.id(), ids);
    *queue_ms = timer.nsecsElapsed() / 1e6;
    const BatchResult result = queue.process_all_pending(*campaign.id());
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (result.failed)
        std::printf("  batch queue: %d failures (%s)\n", result.failed, qPrintable(result.errors.value(0)));
    return count / seconds;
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
        const double reference = plain_loop(server, count);
        double queue_ms = 0;
        const double ours = batch_queue_run(server, count, settings, &queue_ms);
        std::printf("%-9s libcurl loop %8.1f msg/s | BatchQueue+SMTPSender %8.1f msg/s (queueing %.0f ms) | "
                    "ratio %.2f (goal >= 0.9)\n",
                    qPrintable(server.mode), reference, ours, queue_ms, ours / reference);
    }
    return 0;
}
