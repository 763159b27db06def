/*
 * Checks where CredentialStore keeps secrets: in the system keyring when its start-up check
 * passes, otherwise in memory for the life of the store. Most tests use a fake backend whose state
 * the test can read and change while the store owns the backend. Two tests need a session bus of
 * their own, so they start this same program again with an argument, and main() then runs a child
 * function instead of the test class. The children report through their exit code and a marker
 * line on standard output. A result that succeeds but carries an error message means the secret
 * was kept in memory only.
 */
#include "services/CredentialStore.h"
#include "services/QtKeychainBackend.h"
#include "services/SettingsManager.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

using namespace brevlon;

namespace {

// A credential store in a box: answers the start-up check with a chosen
// status and can be told to fail every write.
class FakeKeychain : public KeychainBackend {
  public:
    // Lives apart from the backend because the store takes ownership of the backend; through the
    // shared pointer a test can still flip switches and inspect entries afterwards.
    struct State {
        // NOT_FOUND is a good answer to the check: the service replied and merely has no such
        // entry.
        KeychainResult::Status probe = KeychainResult::Status::NOT_FOUND;
        bool fail_writes = false;
        int writes = 0;
        // Keys have the form service/account, as in NonProfitBrevlon/smtp_password.
        QHash<QString, QString> entries;
    };

    explicit FakeKeychain(std::shared_ptr<State> state) : state_(std::move(state)) {}

    QString name() const override { return QStringLiteral("Fake Keyring"); }
    KeychainResult read(const QString& service, const QString& account) override {
        // The account used by the start-up check gets the chosen status. Other accounts are looked
        // up normally whatever the probe says, so staying away from a silent keyring is up to the
        // store.
        if (account == QLatin1String("availability_check"))
            return {state_->probe, {}, QStringLiteral("probe")};
        const auto it = state_->entries.constFind(service + '/' + account);
        if (it == state_->entries.constEnd())
            return {KeychainResult::Status::NOT_FOUND, {}, "Entry not found"};
        return {KeychainResult::Status::OK, it.value(), {}};
    }
    KeychainResult write(const QString& service, const QString& account, const QString& secret) override {
        // Counted before the refusal, so the number tells a write that was refused from one that
        // was never tried.
        ++state_->writes;
        if (state_->fail_writes)
            return {KeychainResult::Status::FAILED, {}, QStringLiteral("collection is locked")};
        state_->entries.insert(service + '/' + account, secret);
        return {KeychainResult::Status::OK, {}, {}};
    }
    // Removing an absent entry also reports OK; in this class only read() gives the text Entry not
    // found.
    KeychainResult remove(const QString& service, const QString& account) override {
        state_->entries.remove(service + '/' + account);
        return {KeychainResult::Status::OK, {}, {}};
    }

  private:
    std::shared_ptr<State> state_;
};

// A store in keyring mode with a handle on its fake. The state is initialized before the
// constructor body passes it on, so both sides share one State.
struct Keyed {
    std::shared_ptr<FakeKeychain::State> state = std::make_shared<FakeKeychain::State>();
    std::unique_ptr<CredentialStore> store;
    Keyed() { store = std::make_unique<CredentialStore>(std::make_unique<FakeKeychain>(state)); }
};

// The order matters: the test that searches for leaked secrets pairs these with its own list by
// index.
const QList<CredentialType> ALL_TYPES{CredentialType::SENDGRID_API_KEY, CredentialType::SMTP_PASSWORD,
                                      CredentialType::IMAP_PASSWORD};

// The children run outside QtTest, so a failure is a line of text and exit code 1; the parent
// shows the text when its own check fails.
int fail(const QString& message) {
    std::fprintf(stdout, "FAIL: %s\n", qPrintable(message));
    return 1;
}

// Runs inside a private session bus with an unlocked keyring: a full round
// trip through the real Secret Service, and a second store as after a restart.
int keyring_child() {
    const QString secret = QStringLiteral("SG.real-keyring-secret-0987");
    {
        // The inner block destroys this store before the next one is made, so the second can find
        // the secret only in the keyring, not in memory left over from the first.
        CredentialStore store;
        if (!store.is_secure())
            return fail(QStringLiteral("system store not chosen"));
        // Success alone would not prove much, since the memory fallback succeeds as well; it is
        // the missing error message that shows the secret was persisted.
        const StorageResult stored = store.store(CredentialType::SENDGRID_API_KEY, secret);
        if (!stored.success || stored.error_message)
            return fail(QStringLiteral("store failed"));
        if (store.retrieve(CredentialType::SENDGRID_API_KEY) != secret)
            return fail(QStringLiteral("read back"));
    }
    CredentialStore restarted;
    if (restarted.retrieve(CredentialType::SENDGRID_API_KEY) != secret)
        return fail(QStringLiteral("not persisted across instances"));
    // Only the API key was written, so another account must not appear to exist.
    if (restarted.exists(CredentialType::SMTP_PASSWORD))
        return fail(QStringLiteral("phantom smtp password"));
    const StorageResult deleted = restarted.delete_credential(CredentialType::SENDGRID_API_KEY);
    if (!deleted.success)
        return fail(QStringLiteral("delete failed"));
    if (restarted.exists(CredentialType::SENDGRID_API_KEY))
        return fail(QStringLiteral("still there after delete"));
    // Deleting twice is reported as a failure with its own message, not passed over in silence.
    const StorageResult again = restarted.delete_credential(CredentialType::SENDGRID_API_KEY);
    if (again.success || again.error_message != QStringLiteral("Credential not found"))
        return fail(QStringLiteral("second delete should find nothing"));
    std::fprintf(stdout, "ROUNDTRIP OK\n");
    return 0;
}

// Runs with a session bus address whose server accepts and never answers,
// as a store stuck behind a password prompt would.
int silent_bus_child() {
    // Must exist before the store, because the message looked for below is logged while the store
    // is constructed.
    test::LogCapture log;
    CredentialStore store(std::make_unique<QtKeychainBackend>(700));
    if (store.is_secure())
        return fail(QStringLiteral("silent store was accepted"));
    if (!log.contains(QStringLiteral("requires password or is unavailable")))
        return fail(QStringLiteral("missing log: ") + log.joined());
    // A store turned away at start-up must still work for this process, from memory.
    const StorageResult result = store.store(CredentialType::SMTP_PASSWORD, QStringLiteral("pw"));
    if (!result.success || store.retrieve(CredentialType::SMTP_PASSWORD) != QStringLiteral("pw"))
        return fail(QStringLiteral("memory fallback failed"));
    std::fprintf(stdout, "TIMEOUT OK\n");
    return 0;
}

} // namespace

class TestCredentialStore : public QObject {
    Q_OBJECT

    QString self() const { return QCoreApplication::applicationFilePath(); }

  private slots:
    // Runs once before the other tests, and so before the first call of get_credential_store(),
    // whose store has to be created with this environment.
    void initTestCase() {
        test::TestSettings::install();
        // The process-wide store must never reach the user's own keyring.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // Without an address, a D-Bus client may still find the user's bus through a socket in
        // this directory, so both variables have to go.
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void process_wide_instance() {
        // Equal addresses show one shared instance. That it is not secure confirms that the
        // changed environment kept it away from a keyring.
        QCOMPARE(&get_credential_store(), &get_credential_store());
        QVERIFY(!get_credential_store().is_secure());
    }

    void account_names() {
        // Secrets are filed under these names, so renaming one would leave credentials saved
        // earlier out of reach.
        QCOMPARE(credential_account_name(CredentialType::SENDGRID_API_KEY), QStringLiteral("sendgrid_api_key"));
        QCOMPARE(credential_account_name(CredentialType::SMTP_PASSWORD), QStringLiteral("smtp_password"));
        QCOMPARE(credential_account_name(CredentialType::IMAP_PASSWORD), QStringLiteral("imap_password"));
    }

    void memory_mode_holds_secrets_for_the_process_only() {
        test::LogCapture log;
        // A null backend stands for a build or system without keyring support.
        CredentialStore store(nullptr);
        QVERIFY(log.contains("WARNING - Keyring package not available. Credentials will be stored in memory only."));
        const StorageResult result = store.store(CredentialType::SMTP_PASSWORD, QStringLiteral("hunter2"));
        QVERIFY(result.success);
        // A warning rather than a failure: success is true, and the message tells the caller that
        // the secret will be gone after a restart.
        QCOMPARE(result.error_message, QStringLiteral("Keyring unavailable - credential not persisted"));
        QCOMPARE(result.storage_backend, QStringLiteral("memory (temporary)"));
        QVERIFY(log.contains("WARNING - Credential stored in memory (not persisted): smtp_password"));
        QCOMPARE(store.retrieve(CredentialType::SMTP_PASSWORD), QStringLiteral("hunter2"));
        QVERIFY(store.exists(CredentialType::SMTP_PASSWORD));
        QVERIFY(!store.exists(CredentialType::IMAP_PASSWORD));

        const QVariantMap info = store.get_storage_info();
        QCOMPARE(info.value("is_secure").toBool(), false);
        QCOMPARE(info.value("is_encrypted").toBool(), false);
        QCOMPARE(info.value("backend").toString(), QStringLiteral("memory (temporary)"));
        QCOMPARE(info.value("keyring_available").toBool(), false);

        // A second store sees nothing of the first, so the memory belongs to the instance and is
        // not shared.
        CredentialStore restarted(nullptr);
        QVERIFY(!restarted.exists(CredentialType::SMTP_PASSWORD));
    }

    void empty_secret_is_refused_data() {
        QTest::addColumn<bool>("keyring");
        QTest::newRow("memory") << false;
        QTest::newRow("keyring") << true;
    }
    void empty_secret_is_refused() {
        QFETCH(bool, keyring);
        Keyed keyed;
        CredentialStore memory(nullptr);
        // Both stores are built for each row and the reference picks one, so the same checks cover
        // both modes.
        CredentialStore& store = keyring ? *keyed.store : memory;
        QVERIFY(store.store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.first")).success);
        // This is 1 in the keyring row and 0 in the memory row; refusing the empty secret must not
        // move it.
        const int writes = keyed.state->writes;
        const StorageResult result = store.store(CredentialType::SENDGRID_API_KEY, QString());
        QVERIFY(!result.success);
        QCOMPARE(result.error_message, QStringLiteral("Cannot store empty credential"));
        QCOMPARE(store.retrieve(CredentialType::SENDGRID_API_KEY), QStringLiteral("SG.first"));
        QCOMPARE(keyed.state->writes, writes);
        // The refusal is the caller's mistake, not the keyring's, so it must not push the store
        // into memory mode.
        QCOMPARE(store.is_secure(), keyring);
    }

    void keyring_mode_round_trip() {
        test::LogCapture log;
        Keyed keyed;
        CredentialStore& store = *keyed.store;
        QVERIFY(log.contains("INFO - Using system keyring: Fake Keyring"));
        QVERIFY(log.contains("INFO - Credential store initialized: Fake Keyring"));
        QVERIFY(store.is_secure());
        const QVariantMap info = store.get_storage_info();
        QCOMPARE(info.value("is_encrypted").toBool(), true);
        QCOMPARE(info.value("backend").toString(), QStringLiteral("Fake Keyring"));
        QCOMPARE(info.value("keyring_available").toBool(), true);

        const StorageResult stored = store.store(CredentialType::IMAP_PASSWORD, QStringLiteral("imap-pw"));
        QVERIFY(stored.success);
        QVERIFY(!stored.error_message);
        QCOMPARE(stored.storage_backend, QStringLiteral("Fake Keyring"));
        QVERIFY(log.contains("INFO - Credential stored securely: imap_password"));
        // Looks straight into the fake, which proves that the secret left the store and pins the
        // service name it is filed under.
        QCOMPARE(keyed.state->entries.value("NonProfitBrevlon/imap_password"), QStringLiteral("imap-pw"));
        QCOMPARE(store.retrieve(CredentialType::IMAP_PASSWORD), QStringLiteral("imap-pw"));
        QVERIFY(log.contains("DEBUG - Credential retrieved from keyring: imap_password"));

        QVERIFY(store.delete_credential(CredentialType::IMAP_PASSWORD).success);
        QVERIFY(log.contains("INFO - Credential deleted from keyring: imap_password"));
        QVERIFY(!store.exists(CredentialType::IMAP_PASSWORD));
        // The entry is gone by now, so the second delete has to fail and log why at DEBUG level.
        const StorageResult missing = store.delete_credential(CredentialType::IMAP_PASSWORD);
        QVERIFY(!missing.success);
        QCOMPARE(missing.error_message, QStringLiteral("Credential not found"));
        QVERIFY(log.contains("DEBUG - Keyring delete failed (may not exist): Entry not found"));
    }

    void failed_write_falls_back_to_memory_for_good() {
        test::LogCapture log;
        Keyed keyed;
        CredentialStore& store = *keyed.store;
        // Placed directly in the fake, like a secret saved by an earlier run, so it does not count
        // as a write.
        keyed.state->entries.insert("NonProfitBrevlon/smtp_password", "old-smtp");
        // Set after construction: the start-up check has already passed, and the store learns of
        // the trouble from its first write.
        keyed.state->fail_writes = true;

        StorageResult result = store.store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.new"));
        QVERIFY(result.success);
        QCOMPARE(result.error_message, QStringLiteral("Keyring unavailable - credential not persisted"));
        QCOMPARE(result.storage_backend, QStringLiteral("memory (temporary)"));
        QVERIFY(log.contains("ERROR - Keyring storage failed: collection is locked"));
        QVERIFY(!store.is_secure());
        QCOMPARE(store.get_storage_info().value("backend").toString(), QStringLiteral("memory (temporary)"));

        result = store.store(CredentialType::IMAP_PASSWORD, QStringLiteral("imap"));
        QVERIFY(result.success);
        // Still 1, from the API key. The IMAP password went straight to memory, so a refused write
        // is not followed by another attempt on the next store().
        QCOMPARE(keyed.state->writes, 1);
        QCOMPARE(store.retrieve(CredentialType::SENDGRID_API_KEY), QStringLiteral("SG.new"));
        // What the system store already held stays readable ...
        QCOMPARE(store.retrieve(CredentialType::SMTP_PASSWORD), QStringLiteral("old-smtp"));
        // ... but a newer value held in memory wins over it.
        QVERIFY(store.store(CredentialType::SMTP_PASSWORD, QStringLiteral("new-smtp")).success);
        QCOMPARE(store.retrieve(CredentialType::SMTP_PASSWORD), QStringLiteral("new-smtp"));
        // Deleting removes both copies.
        QVERIFY(store.delete_credential(CredentialType::SMTP_PASSWORD).success);
        QVERIFY(log.contains("INFO - Credential deleted from memory: smtp_password"));
        // The keyring still held old-smtp under new-smtp. Had only the memory copy been removed,
        // the old password would show up again here.
        QVERIFY(!store.exists(CredentialType::SMTP_PASSWORD));
    }

    void startup_check_decides_the_mode_data() {
        QTest::addColumn<int>("probe");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QStringList>("expected_logs");
        using S = KeychainResult::Status;
        // The statuses travel through the data table as int and are cast back in the test.
        QTest::newRow("entry found") << int(S::OK) << true << QStringList{"Credential store initialized: Fake Keyring"};
        QTest::newRow("entry absent") << int(S::NOT_FOUND) << true
                                      << QStringList{"Credential store initialized: Fake Keyring"};
        QTest::newRow("no service") << int(S::NO_BACKEND) << false
                                    << QStringList{"No keyring service available. Credentials will be stored in "
                                                   "memory only."};
        QTest::newRow("broken service") << int(S::FAILED) << false
                                        << QStringList{"No keyring service available. Credentials will be stored "
                                                       "in memory only."};
        // A keyring that is locked or waits for a prompt gets different messages from one that is
        // absent or broken, though both end in memory mode.
        const QStringList needs_password{"Current backend Fake Keyring requires password or is unavailable.",
                                         "No suitable keyring backend. Using memory-only storage."};
        QTest::newRow("locked") << int(S::ACCESS_DENIED) << false << needs_password;
        QTest::newRow("prompt") << int(S::TIMED_OUT) << false << needs_password;
    }
    void startup_check_decides_the_mode() {
        QFETCH(int, probe);
        QFETCH(bool, secure);
        QFETCH(QStringList, expected_logs);
        test::LogCapture log;
        auto state = std::make_shared<FakeKeychain::State>();
        state->probe = static_cast<KeychainResult::Status>(probe);
        CredentialStore store(std::make_unique<FakeKeychain>(state));
        QCOMPARE(store.is_secure(), secure);
        // True even in the rows that are not secure, because a backend was supplied; with a null
        // backend it is false.
        QCOMPARE(store.get_storage_info().value("keyring_available").toBool(), true);
        for (const QString& line : expected_logs)
            QVERIFY2(log.contains(line), qPrintable(log.joined()));
        QVERIFY(store.store(CredentialType::SMTP_PASSWORD, QStringLiteral("pw")).success);
        // One write in keyring mode, none in memory mode: a store that failed the check must not
        // touch the keyring.
        QCOMPARE(state->writes, secure ? 1 : 0);
    }

    // Follows one store through a keyring that is silent at first and answers later: memory mode,
    // a repeated check without success, then the switch to the keyring.
    void slow_keyring_is_asked_again_later() {
        test::LogCapture log;
        auto state = std::make_shared<FakeKeychain::State>();
        state->probe = KeychainResult::Status::TIMED_OUT;
        CredentialStore store(std::make_unique<FakeKeychain>(state));
        QVERIFY(!store.is_secure());
        QVERIFY(log.contains(QStringLiteral("The keyring will be asked again later.")));
        // Within the interval the slow store is not asked: memory.
        QVERIFY(store.store(CredentialType::SMTP_PASSWORD, QStringLiteral("pw")).error_message);
        // The password was accepted without the keyring being asked to save it.
        QCOMPARE(state->writes, 0);

        // With an interval of 0 the next call may ask again at once, so the test need not wait.
        store.set_retry_interval(0);
        QVERIFY(!store.retrieve(CredentialType::SENDGRID_API_KEY)); // asked, still silent
        QVERIFY(!store.is_secure());

        state->probe = KeychainResult::Status::NOT_FOUND; // the keyring answers now
        // This call itself repeats the check and changes mode before it saves, which is why its
        // own result already carries no warning.
        const StorageResult stored = store.store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.key-1"));
        QVERIFY(stored.success);
        QVERIFY(!stored.error_message);
        QVERIFY(store.is_secure());
        QVERIFY2(log.contains(QStringLiteral("System keyring available again: Fake Keyring")),
                 qPrintable(log.joined()));
        // What was kept in memory meanwhile persists from now on.
        QCOMPARE(state->entries.value(QStringLiteral("NonProfitBrevlon/smtp_password")), QStringLiteral("pw"));
        QCOMPARE(state->entries.value(QStringLiteral("NonProfitBrevlon/sendgrid_api_key")), QStringLiteral("SG.key-1"));
        QCOMPARE(store.retrieve(CredentialType::SMTP_PASSWORD), std::optional<QString>(QStringLiteral("pw")));
    }

    void secrets_stay_out_of_logs_settings_and_database() {
        test::TestSettings::clear();
        test::TestDatabase database;
        // Captures from here to the end, so the messages of both modes and of the shared store are
        // searched.
        test::LogCapture log;
        const QStringList secrets{"SG.secret-api-key-7781", "smtp-secret-pass-5512", "imap-secret-pass-9034"};
        // The failure paths are run as well as the plain ones, since an error message is a likely
        // place for a secret to slip out.
        for (const bool keyring : {true, false}) {
            Keyed keyed;
            CredentialStore memory(nullptr);
            CredentialStore& store = keyring ? *keyed.store : memory;
            for (int i = 0; i < ALL_TYPES.size(); ++i) {
                QVERIFY(store.store(ALL_TYPES[i], secrets[i]).success);
                QCOMPARE(store.retrieve(ALL_TYPES[i]), secrets[i]);
            }
            // Makes the next write fail in the keyring pass. In the memory pass the store has no
            // link to this fake, so it changes nothing.
            keyed.state->fail_writes = true;
            store.store(CredentialType::SMTP_PASSWORD, secrets[1]);
            QVERIFY(store.delete_credential(CredentialType::IMAP_PASSWORD).success);
            QVERIFY(!store.delete_credential(CredentialType::IMAP_PASSWORD).success);
        }
        CredentialStore& shared = get_credential_store();
        shared.store(CredentialType::SENDGRID_API_KEY, secrets[0]);
        shared.get_storage_info();

        SettingsManager& settings = get_settings_manager();
        // Fills in the settings that sit next to the credentials, so the file searched below has
        // real content.
        settings.set_email_provider(QStringLiteral("smtp"));
        settings.set_value(SettingsManager::KEY_SMTP_HOST, QStringLiteral("127.0.0.1"));
        settings.set_value(SettingsManager::KEY_SMTP_USERNAME, QStringLiteral("mailer"));
        settings.set_imap_username(QStringLiteral("mailer"));
        settings.set_sender_email(QStringLiteral("office@example.org"));
        settings.set_setup_complete(true);
        // Both files are read from disk below, so pending settings and database changes are
        // written out first.
        settings.sync();
        database.session().commit();

        // An empty log would pass the search below without proving anything.
        QVERIFY(!log.lines().isEmpty());
        QFile settings_file(test::TestSettings::file_path());
        QVERIFY(settings_file.open(QIODevice::ReadOnly));
        const QByteArray settings_text = settings_file.readAll();
        QFile database_file(database.path());
        QVERIFY(database_file.open(QIODevice::ReadOnly));
        const QByteArray database_bytes = database_file.readAll();
        for (const QString& secret : secrets) {
            QVERIFY2(!log.joined().contains(secret), qPrintable(secret));
            QVERIFY(!settings_text.contains(secret.toUtf8()));
            QVERIFY(!database_bytes.contains(secret.toUtf8()));
        }
        // The shared store outlives this test, so its key is taken out again.
        shared.delete_credential(CredentialType::SENDGRID_API_KEY);
    }

    // Runs keyring_child() against a real keyring daemon on a private bus, and skips where the
    // tools are missing or the daemon does not come up.
    void round_trip_through_a_real_secret_service() {
        const QString bus_runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString keyring_daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        const QString bus_send = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
        if (bus_runner.isEmpty() || keyring_daemon.isEmpty() || bus_send.isEmpty())
            QSKIP("dbus-run-session, dbus-send or gnome-keyring-daemon is not installed");

        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("run")));
        // A runtime directory is expected to be accessible to its owner alone.
        QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The keyring lives in the temporary home, never the user's own.
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        env.remove("DBUS_SESSION_BUS_ADDRESS");

        // Starts the keyring, waits until it owns its bus name, then runs the
        // child; exit 77 means the keyring could not be brought up here.
        const QString script = QStringLiteral(
            "echo brevlon-test | \"$1\" --unlock --components=secrets >/dev/null 2>&1 || exit 77; "
            "i=0; until \"$2\" --session --print-reply --dest=org.freedesktop.DBus / "
            "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do "
            "i=$((i+1)); [ $i -gt 50 ] && exit 77; sleep 0.1; done; "
            "exec \"$3\" keyring-child");
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // After the script, sh takes the next word as $0, so the daemon is $1, dbus-send is $2 and
        // this program is $3. The script asks about 50 times, 0.1 s apart, so it gives up after
        // some five seconds. exec lets the child's exit code become the script's own.
        process.start(bus_runner, {"--", "sh", "-c", script, "sh", keyring_daemon, bus_send, self()});
        QVERIFY(process.waitForStarted());
        if (!process.waitForFinished(60000)) {
            process.kill();
            QFAIL("keyring child did not finish");
        }
        const QString output = QString::fromUtf8(process.readAll());
        // Checked before the outcome, so that a keyring that cannot start here is a skip and not a
        // failure.
        if (process.exitCode() == 77)
            QSKIP(qPrintable("Secret Service could not start here: " + output));
        QVERIFY2(process.exitCode() == 0 && output.contains("ROUNDTRIP OK"), qPrintable(output));
    }

    void silent_store_times_out_instead_of_hanging() {
        // A bus "server" that accepts connections and never says a word.
        QTemporaryDir dir;
        QLocalServer server;
        // Has to be set before listen(), which creates the socket with these permissions.
        server.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(server.listen(dir.filePath("bus")));
        // Accepted sockets are kept and left unanswered. Closing them would give the child a quick
        // connection error instead of the silence this test needs.
        QList<QLocalSocket*> held;
        connect(&server, &QLocalServer::newConnection, this, [&] {
            while (server.hasPendingConnections())
                held << server.nextPendingConnection();
        });

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + server.fullServerName());
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(self(), {"silent-bus-child"});
        QVERIFY(process.waitForStarted());
        QDeadlineTimer deadline(60000);
        // qWait() runs the event loop, which the server needs to accept connections in this
        // process; a blocking waitForFinished() would stop that. The deadline keeps a hung child
        // from hanging the test too.
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(50);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            QFAIL("credential store hung on a silent keychain");
        }
        const QString output = QString::fromUtf8(process.readAll());
        // The marker is required besides exit code 0, so a child that ended early without doing
        // its checks does not pass.
        QVERIFY2(process.exitCode() == 0 && output.contains("TIMEOUT OK"), qPrintable(output));
    }
};

int main(int argc, char* argv[]) {
    // Created before the branches because the children need it as well, and applicationFilePath()
    // depends on it.
    QCoreApplication app(argc, argv);
    // The child names are handled before qExec(), which would otherwise take them for names of
    // test functions.
    if (argc > 1 && qstrcmp(argv[1], "keyring-child") == 0)
        return keyring_child();
    if (argc > 1 && qstrcmp(argv[1], "silent-bus-child") == 0)
        return silent_bus_child();
    TestCredentialStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_credential_store.moc"
