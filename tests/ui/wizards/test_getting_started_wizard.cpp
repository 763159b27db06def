/*
 * Drives the getting-started wizard through its own buttons and named input fields, then checks
 * what it left in the settings, the credential store and the progress file. Each test opens a
 * wizard over a temporary folder and a fake keychain that init() renews. Settings and keys are put
 * in place before open(), because the wizard fills its fields from them. Clicks then walk the
 * steps from welcome to completion, and the results are read after Finish or Cancel.
 */
#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "support/FakeKeychainBackend.h"
#include "support/LogCapture.h"
#include "support/TestSettings.h"
#include "ui/wizards/CompletionStep.h"
#include "ui/wizards/EmailConfigStep.h"
#include "ui/wizards/GettingStartedWizard.h"
#include "ui/wizards/ImportStep.h"
#include "ui/wizards/SenderStep.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

namespace {

// QVERIFY2 returns only from this helper, so a missing field marks the test as failed while its
// remaining lines still run. setText replaces the whole text and emits textChanged but not
// textEdited, so a step that listens only for textEdited would not notice the input.
void type(QWidget* root, const char* name, const QString& text) {
    auto* edit = root->findChild<QLineEdit*>(QLatin1String(name));
    QVERIFY2(edit, name);
    edit->setText(text);
}

// On a combo box that is not editable, setCurrentText picks the entry with exactly this text and
// changes nothing if there is none. The choice must therefore equal the displayed text, which is
// why the tests pass the CHOICE_ constants.
void choose_provider(GettingStartedWizard& wizard, const char* choice) {
    auto* combo = wizard.email_step()->findChild<QComboBox*>(QStringLiteral("provider_combo"));
    combo->setCurrentText(QLatin1String(choice));
}

// Fills all three sender fields, so the address passed in is what decides whether the step is
// valid. The default address is a valid one.
void fill_sender(GettingStartedWizard& wizard, const QString& email = QStringLiteral("news@helpers.org")) {
    type(wizard.sender_step(), "org_name_edit", QStringLiteral("Helpers"));
    type(wizard.sender_step(), "sender_name_edit", QStringLiteral("Helpers News"));
    type(wizard.sender_step(), "sender_email_edit", email);
}

// A file that cannot be opened reads as empty bytes, so a caller has to check for content it
// expects and not only for content that must be absent.
QByteArray read(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Replaces earlier content, and the file is flushed and closed when the function returns, so a
// wizard opened next sees all the bytes. It does not create folders; the parent must exist.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestGettingStartedWizard : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;
    // Shared with the fake backend, which the credential store owns. Holding the state here lets a
    // test change the keychain's behaviour after the store has been built.
    std::shared_ptr<FakeKeychainBackend::State> keyring_;
    std::unique_ptr<CredentialStore> credentials_;

    std::unique_ptr<GettingStartedWizard> open() {
        auto wizard = std::make_unique<GettingStartedWizard>(get_settings_manager(), *credentials_,
                                                             folder_->filePath("user"), QStringLiteral("/data/x.db"));
        // isVisible() is false for every child of a window that has not been shown, so the checks
        // on the Skip button, and the loop that chooses between Skip and Next, depend on this
        // call.
        wizard->show();
        return wizard;
    }
    QString progress_path() const { return folder_->filePath("user/wizard_progress.json"); }

  private slots:
    void initTestCase() { TestSettings::install(); }

    // Qt Test runs this before each test function and before each data row, so one row's progress
    // file, settings or keys cannot reach the next.
    void init() {
        TestSettings::clear();
        // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder
        // along with any progress file in it.
        folder_ = std::make_unique<QTemporaryDir>();
        keyring_ = std::make_shared<FakeKeychainBackend::State>();
        credentials_ = std::make_unique<CredentialStore>(std::make_unique<FakeKeychainBackend>(keyring_));
    }

    // Walks the whole path once: welcome, database, email, sender, import, completion. At each
    // gate it tries a bad value before a good one, so that Next is seen both disabled and enabled.
    void navigation_through_the_steps() {
        auto wizard = open();
        QCOMPARE(wizard->progress_label()->text(), QStringLiteral("Step 1 of 6: Welcome"));
        QVERIFY(!wizard->back_button()->isEnabled());
        QVERIFY(!wizard->skip_button()->isVisible());
        wizard->next_button()->click();
        QVERIFY(wizard->findChild<QLabel*>(QStringLiteral("database_location"))->text().contains("x.db"));
        wizard->next_button()->click();
        QCOMPARE(wizard->progress_label()->text(), QStringLiteral("Step 3 of 6: Email Provider"));
        QVERIFY(wizard->skip_button()->isVisible());
        choose_provider(*wizard, EmailConfigStep::CHOICE_SENDGRID);
        QVERIFY(!wizard->next_button()->isEnabled());
        // The prefix is right but the key is too short, so this shows that the prefix alone does
        // not open the way.
        type(wizard->email_step(), "api_key_input", QStringLiteral("SG.short"));
        QVERIFY(!wizard->next_button()->isEnabled());
        type(wizard->email_step(), "api_key_input", QStringLiteral("SG.abcdefghijkl"));
        QVERIFY(wizard->next_button()->isEnabled());
        wizard->next_button()->click();
        // The last label "o" has a single letter and at least two are needed. Correcting only the
        // address to "helpers.org" then enables Next, which shows that the other fields were fine.
        fill_sender(*wizard, QStringLiteral("news@helpers.o"));
        QVERIFY(!wizard->next_button()->isEnabled());
        QCOMPARE(wizard->findChild<QLabel*>(QStringLiteral("sender_status"))->text(),
                 QStringLiteral("Valid sender email is required"));
        type(wizard->sender_step(), "sender_email_edit", QStringLiteral("news@helpers.org"));
        QVERIFY(wizard->next_button()->isEnabled());
        wizard->next_button()->click();
        // Skips the import step. That is why the summary below says "Import: Skipped" and why the
        // completion signal carries an empty path.
        wizard->skip_button()->click();
        QCOMPARE(wizard->current_index(), int(GettingStartedWizard::COMPLETE));
        QCOMPARE(wizard->next_button()->text(), QStringLiteral("Finish"));
        QVERIFY(!wizard->skip_button()->isVisible());
        QCOMPARE(wizard->completion_step()->summary_lines(),
                 QStringList({"Database: /data/x.db", "Email Provider: SendGrid",
                              "Sender: Helpers News <news@helpers.org>", "Import: Skipped"}));
        // The spy records only what is emitted after it is created, so it has to exist before
        // Finish is clicked.
        QSignalSpy completed(wizard.get(), &GettingStartedWizard::wizard_completed);
        wizard->next_button()->click();
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed[0][0].toString(), QString());
        SettingsManager& settings = get_settings_manager();
        QCOMPARE(settings.get_email_provider(), QStringLiteral("sendgrid"));
        QCOMPARE(settings.get_sender_email(), QStringLiteral("news@helpers.org"));
        QCOMPARE(credentials_->retrieve(CredentialType::SENDGRID_API_KEY), QStringLiteral("SG.abcdefghijkl"));
        QVERIFY(wizard->secret_problems().isEmpty());
        // Finishing must leave no progress behind, or the next run would resume a setup that is
        // already done.
        QVERIFY(!QFile::exists(progress_path()));
    }

    // The rows sit on both sides of the limits 1 and 65535. "+25" is refused although it denotes a
    // number in range: only plain digits count.
    void port_and_key_rules_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("valid");
        QTest::newRow("usual") << "587" << true;
        QTest::newRow("highest") << "65535" << true;
        QTest::newRow("lowest") << "1" << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("too high") << "65536" << false;
        QTest::newRow("letters") << "58a" << false;
        QTest::newRow("sign") << "+25" << false;
        QTest::newRow("empty") << "" << false;
    }
    // Tests the port rule by itself and then through the form. The host is filled in and no user
    // name is typed, so no password is required and the port alone decides whether the step is
    // valid.
    void port_and_key_rules() {
        QFETCH(QString, port);
        QFETCH(bool, valid);
        QCOMPARE(EmailConfigStep::port_ok(port), valid);
        auto wizard = open();
        choose_provider(*wizard, EmailConfigStep::CHOICE_SMTP);
        type(wizard->email_step(), "smtp_host_input", QStringLiteral("mail.example.org"));
        type(wizard->email_step(), "smtp_port_input", port);
        QCOMPARE(wizard->email_step()->is_valid(), valid);
    }

    // The key is judged in two places: test_api_key() writes a verdict into the status label, and
    // is_valid() decides whether the step is complete. For each key, both must give the same
    // answer.
    void key_check_and_next_agree() {
        auto wizard = open();
        choose_provider(*wizard, EmailConfigStep::CHOICE_SENDGRID);
        auto* status = wizard->findChild<QLabel*>(QStringLiteral("test_api_key_status"));
        for (const QString& key : {QStringLiteral("SG."), QStringLiteral("SG.abcdefgh"),
                                   QStringLiteral("XX.abcdefghij"), QStringLiteral("SG.abcdefghij")}) {
            type(wizard->email_step(), "api_key_input", key);
            wizard->email_step()->test_api_key();
            const bool accepted = status->text() == QStringLiteral("API key format looks correct");
            QCOMPARE(accepted, wizard->email_step()->is_valid());
        }
        // Agreement alone would also hold if both checks refused every key. The last key,
        // "SG.abcdefghij", must be accepted, which rules that out.
        QVERIFY(wizard->email_step()->is_valid());
    }

    // Starts from a working SMTP setup plus a stored SendGrid key, so that anything a skipped step
    // wrote by mistake would overwrite a value checked at the end.
    void a_skipped_step_changes_nothing() {
        SettingsManager& settings = get_settings_manager();
        settings.set_email_provider(QStringLiteral("smtp"));
        settings.set_value(SettingsManager::KEY_SMTP_HOST, QStringLiteral("mail.works.org"));
        settings.set_value(SettingsManager::KEY_SMTP_PORT, 465);
        credentials_->store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.working-key"));
        auto wizard = open();
        wizard->next_button()->click();
        wizard->next_button()->click();
        // Pre-filled from the settings when run again.
        QCOMPARE(wizard->email_step()->provider(), QLatin1String(EmailConfigStep::CHOICE_SMTP));
        // Completed once, then revisited, half-typed and skipped.
        wizard->next_button()->click();
        wizard->back_button()->click();
        // The step now holds a different provider and an incomplete key. Skip must discard both,
        // even though the same step was completed with Next a moment earlier.
        choose_provider(*wizard, EmailConfigStep::CHOICE_SENDGRID);
        type(wizard->email_step(), "api_key_input", QStringLiteral("SG.half"));
        wizard->skip_button()->click();
        fill_sender(*wizard);
        wizard->next_button()->click();
        wizard->skip_button()->click();
        wizard->next_button()->click();
        QCOMPARE(wizard->result(), int(QDialog::Accepted));
        QCOMPARE(settings.get_email_provider(), QStringLiteral("smtp"));
        QCOMPARE(settings.get_value(SettingsManager::KEY_SMTP_PORT).toInt(), 465);
        QCOMPARE(credentials_->retrieve(CredentialType::SENDGRID_API_KEY), QStringLiteral("SG.working-key"));
    }

    // Cancel keeps the typed progress but not the key. Three openings follow from that: the first
    // is cancelled, the second finds no key, and the third finds one in the credential store.
    void cancel_resumes_without_secrets() {
        {
            // The inner block destroys this wizard before the file is read and before another one
            // opens on the same folder.
            auto wizard = open();
            wizard->next_button()->click();
            wizard->next_button()->click();
            choose_provider(*wizard, EmailConfigStep::CHOICE_SENDGRID);
            type(wizard->email_step(), "api_key_input", QStringLiteral("SG.secret-key-123"));
            wizard->next_button()->click();
            fill_sender(*wizard);
            wizard->cancel_button()->click();
            QCOMPARE(wizard->result(), int(QDialog::Rejected));
        }
        const QByteArray saved = read(progress_path());
        // The pattern includes the line break, the two-space indent and the comma, so it fixes the
        // layout of the file as well as the number. QJsonDocument's own indented output uses four
        // spaces.
        QVERIFY(saved.contains("\n  \"current_index\": 3,"));
        QVERIFY(!saved.contains("SG.secret"));
        // Masks out everything but the read bits for group and others; the result must be empty,
        // so neither may read the file.
        QCOMPARE(QFile::permissions(progress_path()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        // The key was never stored, so the wizard resumes where it must be typed again.
        auto again = open();
        // The file says step 3, the sender, but the email step before it is not valid without its
        // key, so the wizard stops at that earlier step.
        QCOMPARE(again->current_index(), int(GettingStartedWizard::EMAIL));
        QCOMPARE(again->email_step()->provider(), QLatin1String(EmailConfigStep::CHOICE_SENDGRID));
        QVERIFY(!again->next_button()->isEnabled());
        // Data of a later step is restored even though the wizard resumes before it, so the user
        // does not have to type it again.
        QCOMPARE(again->sender_step()->get_data().value("sender_name").toString(), QStringLiteral("Helpers News"));
        again->cancel_button()->click();
        // With the key in the credential store, it resumes on the sender step.
        credentials_->store(CredentialType::SENDGRID_API_KEY, QStringLiteral("SG.stored-key-1"));
        // Puts back the bytes from the first cancel, whatever the second wizard left there. The
        // stored key is then the only difference from the previous opening.
        write(progress_path(), QByteArray(saved));
        auto third = open();
        QCOMPARE(third->current_index(), int(GettingStartedWizard::SENDER));
    }

    // Rows that expect 0 hold content that must be refused as a whole. The remaining rows can be
    // read, and their index is limited to a step that can be reached.
    void damaged_progress_starts_afresh_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("index");
        QTest::newRow("not json") << QByteArray("{\"current_index\": 3,") << 0;
        QTest::newRow("index as text") << QByteArray("{\"current_index\": \"3\", \"steps\": {}}") << 0;
        QTest::newRow("index fraction") << QByteArray("{\"current_index\": 2.5, \"steps\": {}}") << 0;
        QTest::newRow("steps a list") << QByteArray("{\"current_index\": 3, \"steps\": []}") << 0;
        QTest::newRow("name not text") << QByteArray(
                                              "{\"current_index\": 3, \"steps\": {\"sender\": {\"sender_name\": 5}}}")
                                       << 0;
        // The doubled backslashes put JSON escapes into the file, which parse into a real carriage
        // return and line feed inside the name. The whole file is refused although the address is
        // valid.
        QTest::newRow("control character")
            << QByteArray("{\"current_index\": 4, \"steps\": {\"sender\": {\"sender_name\": \"A\\r\\nBcc: x\", "
                          "\"sender_email\": \"a@b.org\"}}, \"completed\": [\"sender\"]}")
            << 0;
        // Readable but not usable: the index stops at the first step that is not valid.
        QTest::newRow("index past an invalid step")
            << QByteArray("{\"current_index\": 5, \"steps\": {\"sender\": {\"sender_name\": \"A\", "
                          "\"sender_email\": \"not-an-address\"}}, \"completed\": [\"welcome\"]}")
            << int(GettingStartedWizard::SENDER);
        QTest::newRow("index out of range")
            << QByteArray("{\"current_index\": 99, \"steps\": {\"sender\": {\"sender_name\": \"A\", "
                          "\"sender_email\": \"a@b.org\"}}}")
            << int(GettingStartedWizard::COMPLETE);
        // 1e300 is a whole number, so it passes where 2.5 fails, but no int can hold it.
        // Converting such a double directly is undefined behaviour in C++, so it has to be bounded
        // first; it ends on the last step, like 99.
        QTest::newRow("index beyond any int")
            << QByteArray("{\"current_index\": 1e300, \"steps\": {\"sender\": {\"sender_name\": \"A\", "
                          "\"sender_email\": \"a@b.org\"}}}")
            << int(GettingStartedWizard::COMPLETE);
    }
    void damaged_progress_starts_afresh() {
        QFETCH(QByteArray, content);
        QFETCH(int, index);
        // init() makes only the temporary folder itself, and write() needs the "user" folder
        // inside it.
        QDir().mkpath(folder_->filePath("user"));
        write(progress_path(), content);
        // Has to exist before the wizard opens, since the message is logged while the progress is
        // being loaded.
        LogCapture log;
        auto wizard = open();
        QCOMPARE(wizard->current_index(), index);
        // Works in both directions: a refused file must be logged, and a file that was read but
        // had its index limited must not be reported as a failure.
        QCOMPARE(log.contains(QStringLiteral("Failed to load wizard progress")), index == 0);
        QVERIFY(!wizard->sender_step()->get_data().value("sender_name").toString().contains(QLatin1Char('\n')));
    }

    void import_step_names_the_file() {
        const QString csv = folder_->filePath("people.CSV");
        // One header line and two people, hence "approximately 2 records" below. The extension is
        // in capitals to show that its case does not matter.
        write(csv, "Email,First\na@b.org,A\nc@d.org,C\n");
        auto wizard = open();
        // Three rounds lead from the welcome step to the sender step. Each moves one step forward,
        // with Skip where it is offered and with Next elsewhere.
        for (int i = 0; i < 3; ++i)
            wizard->skip_button()->isVisible() ? wizard->skip_button()->click() : wizard->next_button()->click();
        fill_sender(*wizard);
        wizard->next_button()->click();
        wizard->import_step()->set_import_file(csv);
        QCOMPARE(wizard->findChild<QLabel*>(QStringLiteral("import_status"))->text(),
                 QStringLiteral("File looks valid"));
        QVERIFY(wizard->findChild<QLabel*>(QStringLiteral("import_info"))
                    ->text()
                    .startsWith("Found approximately 2 records"));
        wizard->next_button()->click();
        QSignalSpy completed(wizard.get(), &GettingStartedWizard::wizard_completed);
        wizard->next_button()->click();
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed[0][0].toString(), csv);
    }

    // A keychain that refuses writes must not block the setup: the wizard still finishes and saves
    // the port, and secret_problems() names the password that was affected.
    void memory_only_secret_is_reported() {
        keyring_->fail_writes = true;
        auto wizard = open();
        wizard->next_button()->click();
        wizard->next_button()->click();
        choose_provider(*wizard, EmailConfigStep::CHOICE_SMTP);
        type(wizard->email_step(), "smtp_host_input", QStringLiteral("mail.example.org"));
        type(wizard->email_step(), "smtp_port_input", QStringLiteral("2525"));
        type(wizard->email_step(), "smtp_user_edit", QStringLiteral("mailer"));
        QVERIFY(!wizard->next_button()->isEnabled()); // a user name needs its password
        type(wizard->email_step(), "smtp_password_edit", QStringLiteral("pw"));
        wizard->next_button()->click();
        fill_sender(*wizard);
        wizard->next_button()->click();
        wizard->skip_button()->click();
        wizard->next_button()->click();
        QCOMPARE(wizard->result(), int(QDialog::Accepted));
        QCOMPARE(get_settings_manager().get_value(SettingsManager::KEY_SMTP_PORT).toInt(), 2525);
        QCOMPARE(wizard->secret_problems().size(), 1);
        QVERIFY(wizard->secret_problems()[0].contains("SMTP password"));
    }
};

// Creates a QApplication, which widgets need; the tests without widgets use QTEST_GUILESS_MAIN.
QTEST_MAIN(TestGettingStartedWizard)
#include "test_getting_started_wizard.moc"
