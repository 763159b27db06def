/*
 * These Qt tests drive EmailProvider and SendGridProvider through a settings store and a
 * credential store, and check which sending services they build, when they build them again and
 * how the daily count is kept. Each test starts from cleared settings and an in-memory credential
 * store, changes them while a provider is alive, and expects the next call to follow the change.
 * Most tests need no network, because they look at built objects, log lines or messages about
 * absent configuration. One test connects to local mail and API servers described by TestPeers and
 * delivers a message through them.
 */
#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/sendgrid/SendGridProvider.h"
#include "services/sending/EmailProvider.h"
#include "services/smtp/SMTPSender.h"
#include "support/LogCapture.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"

#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

using namespace brevlon;
using test::TestPeers;

class TestEmailProvider : public QObject {
    Q_OBJECT

    TestPeers peers = TestPeers::from_env();
    // init replaces both stores before each test. The providers built on them are locals of the
    // test functions, so they are gone before their stores are.
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<CredentialStore> credentials;

    // Selects SMTP and writes its settings. Host and user are written even when empty, while an
    // invalid port or an empty password writes nothing. A value stored earlier in the same test
    // therefore stays in place, so this helper cannot be used to remove one.
    void configure_smtp(const QString& host, const QVariant& port, const QString& user, const QString& password) {
        settings->set_email_provider(QStringLiteral("smtp"));
        settings->set_value(SettingsManager::KEY_SMTP_HOST, host);
        // An invalid QVariant leaves the key absent, which is a different case from a stored 0.
        // The data rows use both.
        if (port.isValid())
            settings->set_value(SettingsManager::KEY_SMTP_PORT, port);
        settings->set_value(SettingsManager::KEY_SMTP_USERNAME, user);
        if (!password.isEmpty())
            credentials->store(CredentialType::SMTP_PASSWORD, password);
    }

    // Points a provider at the local servers. The implicit TLS port is overridden here, whereas
    // the STARTTLS port reaches the provider as an ordinary SMTP port setting.
    EndpointOverrides local_endpoints() const {
        EndpointOverrides overrides;
        overrides.sendgrid_base_url = peers.api_base_url;
        overrides.ca_file = peers.ca_path;
        overrides.smtp_implicit_tls_port = peers.smtp_tls_port;
        return overrides;
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    // Qt Test calls this before every test function and again before every data row, so rows
    // cannot see each other's settings. The clearing has to come before the new SettingsManager,
    // which then starts with nothing stored.
    void init() {
        test::TestSettings::clear();
        settings = std::make_unique<SettingsManager>();
        credentials = std::make_unique<CredentialStore>(nullptr); // memory only
    }

    // The secret column holds the SMTP password for rows whose provider is smtp and the SendGrid
    // key for the others. Each incomplete row departs from a complete one in a single value, so a
    // wrong result points at that value.
    void is_configured_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QVariant>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("configured");
        QTest::newRow("sendgrid with key") << "sendgrid"
                                           << "" << QVariant() << ""
                                           << "SG.key" << true;
        QTest::newRow("sendgrid without key") << "sendgrid"
                                              << "" << QVariant() << ""
                                              << "" << false;
        QTest::newRow("smtp complete") << "smtp"
                                       << "mail.example.org" << QVariant(587) << "me"
                                       << "pw" << true;
        // Without a stored port the provider counts as not configured, although get_services still
        // falls back to 587, as the "nothing stored" row further down expects.
        QTest::newRow("smtp without port") << "smtp"
                                           << "mail.example.org" << QVariant() << "me"
                                           << "pw" << false;
        // A port that is stored but zero is refused just like an absent one.
        QTest::newRow("smtp port zero") << "smtp"
                                        << "mail.example.org" << QVariant(0) << "me"
                                        << "pw" << false;
        QTest::newRow("smtp without user") << "smtp"
                                           << "mail.example.org" << QVariant(587) << ""
                                           << "pw" << false;
        QTest::newRow("smtp without password") << "smtp"
                                               << "mail.example.org" << QVariant(587) << "me"
                                               << "" << false;
        // A SendGrid key is stored for this row too, so the expected false can come only from the
        // provider name.
        QTest::newRow("unknown provider") << "mailgun"
                                          << "" << QVariant() << ""
                                          << "SG.key" << false;
    }
    void is_configured() {
        QFETCH(QString, provider);
        QFETCH(QString, host);
        QFETCH(QVariant, port);
        QFETCH(QString, user);
        QFETCH(QString, secret);
        QFETCH(bool, configured);
        if (provider == "smtp") {
            configure_smtp(host, port, user, secret);
        } else {
            settings->set_email_provider(provider);
            if (!secret.isEmpty())
                credentials->store(CredentialType::SENDGRID_API_KEY, secret);
        }
        // The provider is built after the settings are written and lives for this one call, so no
        // state held from an earlier call can affect the answer.
        QCOMPARE(EmailProvider(*settings, *credentials).is_configured(), configured);
    }

    // Covers how stored port and TLS values are converted when their type varies: numbers, text,
    // booleans or nothing at all.
    void smtp_services_from_settings_data() {
        QTest::addColumn<QVariant>("port");
        QTest::addColumn<QVariant>("use_tls");
        QTest::addColumn<int>("expected_port");
        QTest::addColumn<bool>("expected_tls");
        // With neither value stored, the port becomes 587 and TLS is on.
        QTest::newRow("nothing stored") << QVariant() << QVariant() << 587 << true;
        QTest::newRow("text False") << QVariant(2525) << QVariant("False") << 2525 << false;
        // Text is accepted for both values: "465" becomes the number 465, and the case of "TRUE"
        // does not matter.
        QTest::newRow("text TRUE") << QVariant("465") << QVariant("TRUE") << 465 << true;
        // QVariant's own toBool would turn the text "yes" into true. The expected false pins a
        // stricter reading, so replacing the conversion with a plain toBool would break this row.
        QTest::newRow("text yes") << QVariant(25) << QVariant("yes") << 25 << false;
        QTest::newRow("boolean false") << QVariant(25) << QVariant(false) << 25 << false;
    }
    void smtp_services_from_settings() {
        QFETCH(QVariant, port);
        QFETCH(QVariant, use_tls);
        QFETCH(int, expected_port);
        QFETCH(bool, expected_tls);
        configure_smtp(QStringLiteral("mail.example.org"), port, QStringLiteral("me"), QStringLiteral("pw"));
        // An invalid variant is not stored, so that the default for an absent key is what gets
        // tested.
        if (use_tls.isValid())
            settings->set_value(SettingsManager::KEY_SMTP_USE_TLS, use_tls);
        EmailProvider provider(*settings, *credentials);
        const std::shared_ptr<EmailServices> services = provider.get_services();
        QVERIFY(services);
        QCOMPARE(services->provider_type, ProviderKind::SMTP);
        // The container holds its sender through a base type. The cast proves that an SMTPSender
        // was built and gives access to its configuration.
        auto* smtp = dynamic_cast<SMTPSender*>(services->sender.get());
        QVERIFY(smtp);
        QCOMPARE(smtp->config().host, QStringLiteral("mail.example.org"));
        QCOMPARE(smtp->config().port, expected_port);
        QCOMPARE(smtp->config().use_tls, expected_tls);
        QCOMPARE(smtp->config().username, QStringLiteral("me"));
        QCOMPARE(smtp->config().password, QStringLiteral("pw"));
        QCOMPARE(smtp->config().timeout, 30);
    }

    // Checks that a null container comes with a log line naming the reason, and that the rate
    // limit status can still be read when no services exist.
    void incomplete_configuration_builds_nothing() {
        test::LogCapture log;
        EmailProvider provider(*settings, *credentials);
        // Nothing is stored yet, so this also fixes SendGrid as the provider used by default.
        QVERIFY(!provider.get_services());
        QVERIFY(log.contains("Cannot create SendGrid services - API key not configured"));
        // Only the user name is empty here. The same provider object must notice the switch to
        // SMTP and report the SMTP reason this time.
        configure_smtp(QStringLiteral("mail.example.org"), 587, QString(), QStringLiteral("pw"));
        QVERIFY(!provider.get_services());
        QVERIFY(log.contains("Cannot create SMTP services - configuration incomplete"));
        const QMap<QString, int> status = provider.get_rate_limit_status();
        // Without a limiter the status falls back to a count of 0 and the default limit of 100,
        // which leaves 100 remaining.
        QCOMPARE(status, (QMap<QString, int>{{"sent", 0}, {"remaining", 100}, {"limit", 100}}));
        settings->set_daily_limit(250);
        // The limit is taken from the settings at the time of the call, so the change shows
        // without building a new provider.
        QCOMPARE(provider.get_rate_limit_status()["limit"], 250);
    }

    // Switching provider gives a fresh count; each provider's count is kept
    // in the settings, so rebuilding (or restarting) does not forget it.
    void switching_and_rebuilding_keep_each_providers_count() {
        // Both providers get complete credentials up front, so later switches need only the
        // provider name. configure_smtp also selects SMTP, which is why SendGrid has to be
        // selected again after it.
        credentials->store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.key"));
        configure_smtp(QStringLiteral("mail.example.org"), 587, QStringLiteral("me"), QStringLiteral("pw"));
        settings->set_email_provider(QStringLiteral("sendgrid"));
        EmailProvider provider(*settings, *credentials);
        const std::shared_ptr<EmailServices> sendgrid = provider.get_services();
        // Comparing shared pointers compares addresses, so this demands the very same container
        // and not just an equal one.
        QCOMPARE(provider.get_services(), sendgrid); // kept while nothing changes
        for (int i = 0; i < 4; ++i)
            sendgrid->rate_limiter->record_send();

        settings->set_email_provider(QStringLiteral("smtp"));
        const std::shared_ptr<EmailServices> smtp = provider.get_services();
        QCOMPARE(smtp->provider_type, ProviderKind::SMTP);
        // The four sends recorded for SendGrid must not show up here. One SMTP send follows, so
        // that a mixed-up count would read 1 or 5 instead of 4 after switching back.
        QCOMPARE(smtp->rate_limiter->get_sent_today(), 0);
        smtp->rate_limiter->record_send();

        settings->set_email_provider(QStringLiteral("sendgrid"));
        QCOMPARE(provider.get_services()->rate_limiter->get_sent_today(), 4);
        // Passing true forces a new container although nothing has changed. The old one is still
        // held by this test, so the new one cannot have the same address by chance.
        const std::shared_ptr<EmailServices> refreshed = provider.get_services(true);
        QVERIFY(refreshed != sendgrid);
        // The new limiter starts from the stored count, so a forced refresh does not hand out a
        // fresh daily allowance.
        QCOMPARE(refreshed->rate_limiter->get_sent_today(), 4);

        // A new process: a new provider over the same settings file.
        SettingsManager reopened;
        // The credential store is reused because it lives in memory only; the count has to come
        // from the settings. Four sends out of the default 100 leave 96.
        EmailProvider restarted(reopened, *credentials);
        QCOMPARE(restarted.get_rate_limit_status(),
                 (QMap<QString, int>{{"sent", 4}, {"remaining", 96}, {"limit", 100}}));
    }

    void daily_limit_comes_from_settings() {
        credentials->store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.key"));
        settings->set_daily_limit(7);
        EmailProvider provider(*settings, *credentials);
        QCOMPARE(provider.get_services()->rate_limiter->daily_limit(), 7);
    }

    // An unknown provider name gives null but does not discard the container built before. Going
    // back to the earlier name returns that same container.
    void unknown_type_keeps_what_is_held() {
        credentials->store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.key"));
        EmailProvider provider(*settings, *credentials);
        const std::shared_ptr<EmailServices> held = provider.get_services();
        settings->set_email_provider(QStringLiteral("mailgun"));
        test::LogCapture log;
        QVERIFY(!provider.get_services());
        QVERIFY(log.contains("Unknown provider type: mailgun"));
        QCOMPARE(provider.test_connection(), std::make_pair(false, QStringLiteral("Unknown provider: mailgun")));
        settings->set_email_provider(QStringLiteral("sendgrid"));
        QCOMPARE(provider.get_services(), held);
    }

    // Six threads ask an empty provider for its services at the same moment, and all must receive
    // one container. Without locking around the build, threads could each create their own, with
    // separate limiters.
    void concurrent_callers_share_one_container() {
        credentials->store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.key"));
        EmailProvider provider(*settings, *credentials);
        std::vector<std::shared_ptr<EmailServices>> got(6);
        std::vector<std::unique_ptr<QThread>> threads;
        // The index is captured by value because the loop changes it, and the rest by reference.
        // Each thread writes its own slot of a vector that already has its full size, so the slots
        // need no lock.
        for (size_t i = 0; i < got.size(); ++i)
            threads.emplace_back(QThread::create([&, i] { got[i] = provider.get_services(); }));
        for (auto& t : threads)
            t->start();
        // Every thread must finish before the results are read, and before the vector and the
        // provider go out of scope.
        for (auto& t : threads)
            t->wait();
        for (const auto& services : got)
            QCOMPARE(services, got.front());
        // Six null pointers would also be equal to each other, so the first one is checked
        // separately.
        QVERIFY(got.front());
    }

    // Each row leaves out one required value and expects the message that names it.
    // test_connection answers these cases from the configuration alone, so no server is needed.
    void connection_test_messages_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("message");
        QTest::newRow("no key") << "sendgrid"
                                << ""
                                << ""
                                << ""
                                << "SendGrid API key not configured";
        QTest::newRow("no host") << "smtp"
                                 << ""
                                 << "me"
                                 << "pw"
                                 << "SMTP host not configured";
        QTest::newRow("no user") << "smtp"
                                 << "mail.example.org"
                                 << ""
                                 << "pw"
                                 << "SMTP username not configured";
        QTest::newRow("no password") << "smtp"
                                     << "mail.example.org"
                                     << "me"
                                     << ""
                                     << "SMTP password not configured";
    }
    void connection_test_messages() {
        QFETCH(QString, provider);
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, secret);
        QFETCH(QString, message);
        if (provider == "smtp")
            configure_smtp(host, 587, user, secret);
        else
            settings->set_email_provider(provider);
        QCOMPARE(EmailProvider(*settings, *credentials).test_connection(), std::make_pair(false, message));
    }

    // Runs one provider through a SendGrid check, an SMTP check, a refused login and a real
    // delivery. The steps build on each other's settings, so their order matters.
    void connection_test_against_local_servers() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        credentials->store(CredentialType::SENDGRID_API_KEY, peers.api_key);
        EmailProvider provider(*settings, *credentials);
        // The overrides must be in place before the first connection test, which would otherwise
        // go to the default endpoints.
        provider.set_endpoint_overrides(local_endpoints());
        QCOMPARE(provider.test_connection(), std::make_pair(true, QStringLiteral("Connection successful")));

        // From here on the same provider object uses SMTP, with host and port taken from the
        // settings.
        configure_smtp(QStringLiteral("127.0.0.1"), peers.smtp_starttls_port, peers.smtp_user, peers.smtp_password);
        QCOMPARE(provider.test_connection(),
                 std::make_pair(
                     true, QStringLiteral("Successfully connected to 127.0.0.1:%1").arg(peers.smtp_starttls_port)));
        // Only the user name changes, so the server is still reached and the failure comes from
        // the login. 535 is the SMTP reply code for rejected credentials.
        settings->set_value(SettingsManager::KEY_SMTP_USERNAME, QStringLiteral("badlogin"));
        const auto [ok, text] = provider.test_connection();
        QVERIFY(!ok);
        QVERIFY2(text.startsWith(QStringLiteral("Authentication failed: 535")), qPrintable(text));

        // The services it builds deliver through the same server.
        settings->set_value(SettingsManager::KEY_SMTP_USERNAME, peers.smtp_user);
        // A fresh address for each run lets the count at the end find this message and no others.
        const QString to = TestPeers::unique_address(QStringLiteral("provider"));
        // The search window opens one second early, which leaves room for a server that records
        // times less finely than this clock.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        // The correct user name was restored just before, so get_services must pick up that
        // change; with the bad login the delivery would fail.
        const SendResult result = provider.get_services()->sender->send_test_email(to, "news@example.org", "News");
        QVERIFY2(result.success, qPrintable(result.error_message));
        QCOMPARE(peers.smtp_messages(since, to).size(), 1);
    }

    // Follows SendGridProvider from no key, through a first and a second key, to a changed daily
    // limit. Unlike EmailProvider it serves a single service, so no provider name is set.
    void sendgrid_provider() {
        SendGridProvider provider(*settings, *credentials);
        test::LogCapture log;
        QVERIFY(!provider.is_configured());
        QVERIFY(!provider.get_services());
        QVERIFY(log.contains("Cannot create SendGrid services - API key not configured"));
        QCOMPARE(provider.test_connection(), std::make_pair(false, QStringLiteral("SendGrid API key not configured")));

        credentials->store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.first"));
        const std::shared_ptr<SendGridServices> first = provider.get_services();
        QVERIFY(first);
        QCOMPARE(first->client->config().api_key, QStringLiteral("SG.first"));
        // The sender must use the container's own client; a second client could carry a different
        // key.
        QCOMPARE(first->sender->client(), first->client);
        QCOMPARE(provider.get_services(), first);
        // A changed key alone must lead to a new container, with no forced refresh. The first
        // container is still held, so differing addresses prove a rebuild.
        credentials->store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.second"));
        const std::shared_ptr<SendGridServices> second = provider.get_services();
        QVERIFY(second != first);
        QCOMPARE(second->client->config().api_key, QStringLiteral("SG.second"));

        // One call has to reach both the limiter already in use and the stored setting, so the
        // limit applies at once and also to containers built later.
        provider.set_daily_limit(40);
        QCOMPARE(second->rate_limiter->daily_limit(), 40);
        QCOMPARE(settings->get_daily_limit(), 40);
        // Limits start at 1, and zero is refused with an exception.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, provider.set_daily_limit(0));

        // Its limiter is its own: sends through it do not count for EmailProvider.
        second->rate_limiter->record_send();
        EmailProvider email_provider(*settings, *credentials);
        QCOMPARE(email_provider.get_rate_limit_status()["sent"], 0);
        QCOMPARE(provider.get_rate_limit_status()["sent"], 1);
    }

    // Repeated calls return the shared instance until a reset, after which a new one is made. The
    // old pointer is kept across each reset so that its address cannot be reused, which would make
    // the inequality check unreliable.
    void process_wide_instances() {
        QCOMPARE(get_email_provider(), get_email_provider());
        const std::shared_ptr<EmailProvider> before = get_email_provider();
        reset_email_provider();
        QVERIFY(get_email_provider() != before);
        QCOMPARE(get_sendgrid_provider(), get_sendgrid_provider());
        const std::shared_ptr<SendGridProvider> sendgrid = get_sendgrid_provider();
        reset_sendgrid_provider();
        QVERIFY(get_sendgrid_provider() != sendgrid);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestEmailProvider)
#include "test_email_provider.moc"
