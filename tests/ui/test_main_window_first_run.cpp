/*
 * Runs the first-start path end to end, with real modal dialogs answered by callbacks. Each test
 * queues its script before the main window is shown, because the wizard opens from the window's
 * own event loop and blocks whatever is running there. The callbacks fill in the wizard and then
 * the CSV import, while the test body waits on flags they set and afterwards checks the settings,
 * the database and the credential store. The first-run check is switched on for the length of a
 * test only and keeps its files in a temporary folder.
 */
#include "ModalScript.h"
#include "repositories/SubscriberRepository.h"
#include "services/CredentialStore.h"
#include "services/FirstRunCheck.h"
#include "services/SettingsManager.h"
#include "services/sending/EmailProvider.h"
#include "support/TestDatabase.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/settings/SettingsView.h"
#include "ui/wizards/CSVImportWizard.h"
#include "ui/wizards/EmailConfigStep.h"
#include "ui/wizards/FileSelectionStep.h"
#include "ui/wizards/GettingStartedWizard.h"
#include "ui/wizards/ImportProgressStep.h"
#include "ui/wizards/ImportStep.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevlon;

namespace {

// Fills a line edit found by its object name anywhere below root. A wrong name fails the test with
// that name, but QVERIFY2 returns from this helper only, so the caller's next steps still run.
void type(QWidget* root, const char* name, const QString& text) {
    auto* edit = root->findChild<QLineEdit*>(QLatin1String(name));
    QVERIFY2(edit, name);
    edit->setText(text);
}

} // namespace

// A first start through the real main window: the wizard opens by itself,
// stores what it collected, and the CSV file named in it is imported.
class TestMainWindowFirstRun : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

  private slots:
    void initTestCase() {
        test::TestSettings::install();
        FirstRunCheck::set_user_folder(home_.filePath(QStringLiteral(".velmora-brevlon")));
    }
    // An empty settings store is what makes the next window count as a first start.
    void init() {
        test::TestSettings::clear();
        FirstRunCheck::set_enabled(true);
    }
    void cleanup() { FirstRunCheck::set_enabled(false); }

    void first_start_stores_settings_and_imports() {
        test::TestDatabase db;
        const QString csv = home_.filePath(QStringLiteral("members.csv"));
        {
            // The inner block closes the file, so both rows are on disk before the import reads
            // them.
            QFile file(csv);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("email,first_name,last_name,consent\nann@example.org,Ann,Lee,yes\nbo@example.org,Bo,Ng,no\n");
        }
        // The time in milliseconds makes the password differ from run to run, so an entry left in
        // the keyring by an earlier run cannot pass the comparison at the end.
        const QString password = QStringLiteral("wizard-pw-%1").arg(QDateTime::currentMSecsSinceEpoch());
        bool wizard_seen = false;
        bool import_seen = false;
        test::ModalScript script;
        script.then([&](QWidget* w) {
            auto* wizard = qobject_cast<GettingStartedWizard*>(w);
            QVERIFY(wizard);
            // A failed check in here leaves only the lambda, so the flag tells the test body that
            // the right dialog came up.
            wizard_seen = true;
            QCOMPARE(wizard->current_index(), 0);
            wizard->next_button()->click();
            wizard->next_button()->click();
            wizard->email_step()
                ->findChild<QComboBox*>(QStringLiteral("provider_combo"))
                ->setCurrentText(QLatin1String(EmailConfigStep::CHOICE_SMTP));
            type(wizard, "smtp_host_input", QStringLiteral("127.0.0.1"));
            type(wizard, "smtp_port_input", QStringLiteral("2525"));
            type(wizard, "smtp_user_edit", QStringLiteral("mailer"));
            type(wizard, "smtp_password_edit", password);
            wizard->next_button()->click();
            type(wizard, "org_name_edit", QStringLiteral("Helpers"));
            type(wizard, "sender_name_edit", QStringLiteral("Helpers News"));
            type(wizard, "sender_email_edit", QStringLiteral("news@helpers.org"));
            wizard->next_button()->click();
            wizard->import_step()->set_import_file(csv);
            wizard->next_button()->click();
            QCOMPARE(wizard->current_index(), int(GettingStartedWizard::COMPLETE));
            wizard->next_button()->click();
        });
        // Without a Secret Service the password is kept in memory only, and the user is told.
        const bool secure = get_credential_store().is_secure();
        // This step has to be queued between the two wizards, because the notice appears after the
        // first and before the second.
        if (!secure)
            script.box(QMessageBox::Ok);
        script.then([&](QWidget* w) {
            auto* import = qobject_cast<CSVImportWizard*>(w);
            QVERIFY(import);
            import_seen = true;
            // The file was chosen in the first wizard, so the step becomes valid without input
            // here.
            QTRY_VERIFY(import->file_step()->is_valid());
            import->next_button()->click();
            import->next_button()->click();
            QTRY_VERIFY_WITH_TIMEOUT(import->progress_step()->get_result().has_value(), 20000);
            import->next_button()->click();
        });

        MainWindow window;
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(import_seen, 20000);
        QTRY_COMPARE(script.pending(), 0);
        // The last callback may have run while its dialog is still closing.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(wizard_seen);
        QVERIFY(script.unexpected.isEmpty());

        SettingsManager& settings = get_settings_manager();
        QVERIFY(settings.is_setup_complete());
        QCOMPARE(settings.get_email_provider(), QStringLiteral("smtp"));
        QCOMPARE(settings.get_value(SettingsManager::KEY_SMTP_HOST).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(settings.get_value(SettingsManager::KEY_SMTP_PORT).toInt(), 2525);
        QCOMPARE(settings.get_value(SettingsManager::KEY_SMTP_USERNAME).toString(), QStringLiteral("mailer"));
        QCOMPARE(settings.get_sender_name(), QStringLiteral("Helpers News"));
        QCOMPARE(settings.get_organization_name(), QStringLiteral("Helpers"));
        // The saved progress must be gone once the wizard has finished.
        QVERIFY(!QFile::exists(home_.filePath(QStringLiteral(".velmora-brevlon/wizard_progress.json"))));

        // The Settings page shows what the wizard stored, so a later Save keeps it.
        auto* settings_view = window.views()->findChild<SettingsView*>();
        QCOMPARE(settings_view->findChild<QLineEdit*>(QStringLiteral("from_email_edit"))->text(),
                 QStringLiteral("news@helpers.org"));
        QVERIFY(!settings_view->has_unsaved_changes());

        auto session = db.new_session();
        SubscriberRepository repo(*session);
        // Both rows are imported, also the one with consent "no"; a "yes" in the column becomes
        // given consent.
        QCOMPARE(repo.count(), 2);
        QVERIFY(repo.find_by_email(QStringLiteral("ann@example.org"))->consent_given());

        if (!secure) {
            QCOMPARE(script.titles, QStringList({"Credential Storage"}));
            QCOMPARE(get_credential_store().retrieve(CredentialType::SMTP_PASSWORD), password);
            QSKIP("No Secret Service in this run: the password was checked in memory only");
        }
        // A fresh store reads the password back from the Secret Service.
        CredentialStore fresh;
        QVERIFY(fresh.is_secure());
        QCOMPARE(fresh.retrieve(CredentialType::SMTP_PASSWORD), password);
        // Takes this run's entry out of the keyring again.
        fresh.delete_credential(CredentialType::SMTP_PASSWORD);
    }

    // A chosen provider is enough to keep the wizard away, even though setup was never marked
    // complete. The wait gives a dialog time to open; with an empty script it would be recorded as
    // unexpected.
    void configured_users_are_not_sent_through_it() {
        test::TestDatabase db;
        get_settings_manager().set_email_provider(QStringLiteral("sendgrid"));
        test::ModalScript script;
        MainWindow window;
        window.show();
        QTest::qWait(400);
        QVERIFY(script.unexpected.isEmpty());
        QVERIFY(!get_settings_manager().is_setup_complete());
    }
};

QTEST_MAIN(TestMainWindowFirstRun)
#include "test_main_window_first_run.moc"
