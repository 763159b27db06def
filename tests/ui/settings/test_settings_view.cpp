/*
 * Drives the settings page through its own widgets and checks what comes out in the settings file,
 * the simulated keyring, the log and the page's labels. A typical test calls open_view(), finds
 * fields by object name through Page, edits them, clicks a button and reads the outcome back. A
 * restart is played by a second open_view(), which drops page and store and builds both again on
 * the same Machine, so just what was really stored can reappear. The settings and the theme
 * manager outlive a page, which is why init() resets settings, keyring and font size before each
 * test.
 */
#include "database/Session.h"
#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/sending/EmailProvider.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "ui/settings/SettingsViewHarness.h"
#include "ui/theme/ThemeManager.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

namespace {

// Opens the settings by organisation and application name instead of asking
// get_settings_manager(), so the checks do not lean on the manager's own readers. Both names must
// match what the page saves under; with a wrong name the checks for absent keys would pass without
// testing anything.
QSettings stored() {
    // QSettings cannot be copied; returning the temporary directly works because C++17 builds it
    // in the caller's variable. Naming it first and then returning it would not compile.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("NonProfitBrevlon"),
                     QStringLiteral("NonProfitBrevlon"));
}

} // namespace

// QObject has to stay the first base, as moc requires. ViewFixture brings machine, store and view
// as members of the one test object that runs every slot, so whatever a test leaves in them lasts
// until init() or cleanup() replaces it.
class TestSettingsView : public QObject, ViewFixture {
    Q_OBJECT

  private slots:
    // Runs once, ahead of the first init(), so that the test settings are in place before anything
    // reads or clears them.
    void initTestCase() { TestSettings::install(); }

    // QtTest calls this before each test function and again before each data row, so rows of a
    // table cannot see what an earlier row saved.
    void init() {
        TestSettings::clear();
        // A new Machine has a new shared keyring state: stored entries, fail_writes and
        // has_keyring all return to their starting values.
        machine = Machine();
        // The theme manager belongs to the process, not to the page, so a size applied by one test
        // (20 in preview_then_save_font) would otherwise carry over into the next.
        get_theme_manager().apply_font_size(SettingsManager::DEFAULT_FONT_SIZE);
    }

    // Runs after a failed test too. close_view() destroys the page before the store, since the
    // page was built on a reference to that store.
    void cleanup() { close_view(); }

    // Most expected values are written out as numbers instead of taken from constants, so changing
    // a default in the application shows up here and has to be confirmed on purpose.
    void starts_from_defaults() {
        // Capturing starts before the page is opened because the message checked below is logged
        // while the page is being built.
        LogCapture log;
        Page page = open_view();
        const auto* tabs = view->findChild<QTabWidget*>(QStringLiteral("settings_tabs"));
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Email Provider"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Sender Info"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Preferences"));
        QCOMPARE(page.selected("provider_cards"), QStringLiteral("sendgrid"));
        QCOMPARE(page.selected("unsubscribe_cards"), QStringLiteral("mailto"));
        QCOMPARE(page.spin("smtp_port_spin")->value(), 587);
        QCOMPARE(page.spin("imap_port_spin")->value(), 993);
        QCOMPARE(page.edit("imap_folder_edit")->text(), QStringLiteral("INBOX"));
        QVERIFY(page.check("smtp_tls_check")->isChecked());
        QVERIFY(page.check("imap_ssl_check")->isChecked());
        QVERIFY(!page.check("inbox_scanning_check")->isChecked());
        // isHidden() is the right question here: the page itself is not shown in this test, so
        // isVisible() would be false for every widget on it, hidden on purpose or not.
        QVERIFY(page.get<QWidget>("imap_server_group")->isHidden());
        QCOMPARE(page.spin("font_size_spin")->value(), 16);
        QCOMPARE(page.spin("batch_size_spin")->value(), SettingsManager::DEFAULT_BATCH_SIZE);
        QCOMPARE(page.spin("rate_limit_spin")->value(), 10);
        QCOMPARE(page.spin("retry_spin")->value(), 3);
        // The range matters as much as the value: a spin box clamps what it is given, so with a
        // minimum of 1 a daily limit of 0 cannot be entered.
        const QSpinBox* daily = page.spin("daily_limit_spin");
        QCOMPARE(daily->value(), 100);
        QCOMPARE(daily->minimum(), 1);
        QCOMPARE(daily->maximum(), 100000);
        QCOMPARE(daily->suffix(), QStringLiteral(" emails per day"));
        // Checked and disabled together mean the user sees the unsubscribe link is on but cannot
        // turn it off; email_defaults_and_privacy_are_saved checks the matching stored value.
        QVERIFY(page.check("unsubscribe_link_check")->isChecked());
        QVERIFY(!page.check("unsubscribe_link_check")->isEnabled());
        QCOMPARE(page.text("sendgrid_status"), QStringLiteral("Not configured"));
        QCOMPARE(page.text("smtp_status"), QStringLiteral("Not configured"));
        QVERIFY(!view->has_unsaved_changes());
        QVERIFY(page.save_status().isEmpty());
        QCOMPARE(page.text("storage_badge"), QStringLiteral("Secure storage active"));
        QVERIFY(log.contains(QStringLiteral("SettingsView initialized")));
        // No key stored: no connection test at start.
        QVERIFY(page.text("sendgrid_test_status").isEmpty());
    }

    // A settings file that cannot be written is not "Settings saved": the
    // page says so and keeps its changes for another try.
    void unwritable_settings_file_is_not_saved() {
        Page page = open_view();
        QSignalSpy saved(view.get(), &SettingsView::settings_saved);
        const QString file = TestSettings::file_path();
        // Writes out pending changes first, so that none are still waiting to be written when the
        // file is swapped for a folder.
        get_settings_manager().sync();
        // The result is ignored because the file may not exist yet; the mkpath() check that
        // follows fails if something is still in the way.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file)); // a folder where the file goes: no write succeeds, for root neither
        // This field is outside the provider tab, so the missing SendGrid key is not reported and
        // the save gets as far as writing the file.
        page.edit("org_name_edit")->setText(QStringLiteral("Friends of the Park"));
        page.click("save_button");
        // Removed before the checks, not after them: a failing QCOMPARE returns from the function
        // at once and would leave the folder blocking the settings file for later tests.
        QDir(file).removeRecursively();
        QCOMPARE(saved.count(), 0);
        QVERIFY(view->has_unsaved_changes());
        QVERIFY2(page.save_status().startsWith(QStringLiteral("Settings could not be saved")),
                 qPrintable(page.save_status()));
    }

    // Screen readers name each field by what it holds, not by the box around it.
    void every_field_has_its_own_accessible_name() {
        Page page = open_view();
        QStringList unnamed;
        for (QWidget* field : page.view->findChildren<QWidget*>()) {
            // Just text fields and number fields are examined; QAbstractSpinBox takes in QSpinBox
            // and its relatives.
            if (!qobject_cast<QLineEdit*>(field) && !qobject_cast<QAbstractSpinBox*>(field))
                continue;
            if (qobject_cast<QAbstractSpinBox*>(field->parentWidget()))
                continue; // a spin box's own line edit
            // The query can return null; that leaves the name empty, and the field is reported
            // like one with no name.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field);
            const QString name = a ? a->text(QAccessible::Name) : QString();
            // For a field without a label of its own, Qt falls back on the title of the group box
            // that directly holds it. A name equal to that title therefore counts as missing,
            // since several fields in one box would all be read out alike.
            const auto* group = qobject_cast<QGroupBox*>(field->parentWidget());
            if (name.isEmpty() || (group && name == group->title()))
                unnamed << field->objectName() + QStringLiteral(" (\"") + name + QStringLiteral("\")");
        }
        // Names are collected first and checked once, so one run lists every field that needs
        // attention instead of stopping at the first.
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    void badge_without_keyring() {
        // Has to be set before open_view(), because open_store() looks at it when it decides
        // whether the store gets a backend or a null one.
        machine.has_keyring = false;
        Page page = open_view();
        QCOMPARE(page.text("storage_badge"), QStringLiteral("Using temporary storage"));
        QVERIFY(page.label("storage_badge")->styleSheet().contains(text_tone_colour(TextTone::WARNING).name()));
    }

    // The passwords hold characters that quoting, escaping or a narrow text encoding could change
    // on the way to the store and back: spaces, both kinds of quotes, a backslash, a hash sign and
    // three non-Latin or accented scripts.
    void smtp_settings_survive_a_restart_data() {
        QTest::addColumn<bool>("has_keyring");
        QTest::addColumn<QString>("password");
        QTest::newRow("keyring, spaces and quotes") << true << QStringLiteral("pa ss \"word\" 'x' \\ #1");
        QTest::newRow("keyring, non-ASCII") << true << QStringLiteral("Grüße-日本-пароль");
        QTest::newRow("memory only") << false << QStringLiteral("temp pass");
    }

    // Changes the SMTP fields, saves, checks where each value landed and then loads them into a
    // new page. The port and TLS values differ from the defaults (2525 against 587, off against
    // on), so a page that merely fell back to its defaults would be caught.
    void smtp_settings_survive_a_restart() {
        QFETCH(bool, has_keyring);
        QFETCH(QString, password);
        machine.has_keyring = has_keyring;
        Page page = open_view();
        QSignalSpy saved(view.get(), &SettingsView::settings_saved);
        page.click_card("provider_cards", "smtp");
        // The blanks around the host are deliberate: the file and the reopened page are both
        // expected to hold "mail.example.org" without them.
        page.edit("smtp_host_edit")->setText(QStringLiteral(" mail.example.org "));
        page.spin("smtp_port_spin")->setValue(2525);
        page.check("smtp_tls_check")->setChecked(false);
        page.edit("smtp_username_edit")->setText(QStringLiteral("sender@example.org"));
        page.edit("smtp_password_edit")->setText(password);
        QVERIFY(view->has_unsaved_changes());
        QCOMPARE(page.save_status(), QStringLiteral("Unsaved changes"));
        page.click("save_button");
        QCOMPARE(saved.count(), 1);
        QVERIFY(!view->has_unsaved_changes());
        QCOMPARE(page.save_status(), QStringLiteral("Settings saved"));

        QSettings file = stored();
        QCOMPARE(file.value(QStringLiteral("email/provider")).toString(), QStringLiteral("smtp"));
        QCOMPARE(file.value(QStringLiteral("smtp/host")).toString(), QStringLiteral("mail.example.org"));
        QCOMPARE(file.value(QStringLiteral("smtp/port")).toInt(), 2525);
        // The fallback is true, the opposite of the expected value, so a key that was not written
        // at all fails the check instead of passing as false.
        QCOMPARE(SettingsManager::to_bool(file.value(QStringLiteral("smtp/use_tls")), true), false);
        QCOMPARE(file.value(QStringLiteral("smtp/username")).toString(), QStringLiteral("sender@example.org"));
        // Searches the file's whole text instead of asking for certain keys, so the check does not
        // depend on knowing the name a password might be saved under.
        QFile raw(TestSettings::file_path());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!QString::fromUtf8(raw.readAll()).contains(password));

        if (has_keyring) {
            // With a keyring the password must have reached the keyring itself, unchanged, and not
            // just the store object that the next open_view() throws away.
            QCOMPARE(machine.secret("smtp_password"), password);
            // A new process: new store on the same keyring, new page.
            page = open_view();
        } else {
            // Without a keyring the secret lives as long as the process's store.
            view = std::make_unique<ScriptedSettingsView>(*store, local_endpoints());
            // Page keeps a bare pointer to its view, so it has to be made again once the view is
            // replaced; the old one points to a destroyed page.
            page = Page(*view);
        }
        QCOMPARE(page.selected("provider_cards"), QStringLiteral("smtp"));
        QCOMPARE(page.edit("smtp_host_edit")->text(), QStringLiteral("mail.example.org"));
        QCOMPARE(page.spin("smtp_port_spin")->value(), 2525);
        QVERIFY(!page.check("smtp_tls_check")->isChecked());
        QCOMPARE(page.edit("smtp_username_edit")->text(), QStringLiteral("sender@example.org"));
        QCOMPARE(page.edit("smtp_password_edit")->text(), password);
        QCOMPARE(page.text("smtp_status"), QStringLiteral("Configured"));
        QCOMPARE(page.text("storage_badge"),
                 has_keyring ? QStringLiteral("Secure storage active") : QStringLiteral("Using temporary storage"));
        // Loading fills the same widgets whose edits mark the page as changed, so a freshly loaded
        // page must still count as unchanged.
        QVERIFY(!view->has_unsaved_changes());
    }

    // Each row pairs an edit, run later on a fresh page, with the messages it must cause, in the
    // order the page lists them. An empty list means the save must succeed.
    void validation_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("errors");
        // Builds an edit that sets one field. The lambda copies its captures because it runs after
        // this function has returned; the copied name pointer stays valid as the rows pass string
        // literals.
        const auto set = [](const char* name, QString value) { return [=](Page& p) { p.edit(name)->setText(value); }; };
        // Missing credentials count once the provider tab is edited.
        QTest::newRow("sendgrid without any key")
            << Edit([](Page& p) { p.edit("smtp_username_edit")->setText(QStringLiteral("me")); })
            << QStringList{"SendGrid API key is required"};
        // The key is long enough and has a dot in the right place, so the wrong first two letters
        // are all that can be at fault.
        QTest::newRow("sendgrid key without prefix") << Edit(set("api_key_edit", "AB.1234567890123456789012"))
                                                     << QStringList{"SendGrid API key should start with 'SG.'"};
        // Fifteen characters, "SG." and twelve digits, are accepted: validation must not reject a
        // key of this length for being short.
        QTest::newRow("short key with prefix passes") << Edit(set("api_key_edit", "SG.123456789012")) << QStringList{};
        QTest::newRow("smtp without host")
            << Edit([](Page& p) { p.click_card("provider_cards", "smtp"); }) << QStringList{"SMTP host is required"};
        // The sender address ends in a one-letter domain part, the reply-to has a space before the
        // @, and the unsubscribe address carries a line break and a second header line. One bad
        // field must not hide the others, so four messages are expected, host first.
        QTest::newRow("all address errors together")
            << Edit([](Page& p) {
                   p.click_card("provider_cards", "smtp");
                   p.edit("from_email_edit")->setText(QStringLiteral("news@example.c"));
                   p.edit("reply_to_edit")->setText(QStringLiteral("a b@example.org"));
                   p.edit("unsubscribe_email_edit")->setText(QStringLiteral("stop@example.org\r\nBcc: x@y.org"));
               })
            << QStringList{"SMTP host is required", "Invalid sender email format", "Invalid reply-to email format",
                           "Invalid unsubscribe email format"};
        // The key is acceptable on purpose, leaving the two addresses as the sole cause of errors.
        // Both forms are rejected: a letter outside ASCII before the @, and a quoted part before
        // it.
        QTest::newRow("non-ASCII and quoted addresses") << Edit([](Page& p) {
            p.edit("api_key_edit")->setText(QStringLiteral("SG.valid-key-1234567890"));
            p.edit("from_email_edit")->setText(QStringLiteral("zoë@example.org"));
            p.edit("reply_to_edit")->setText(QStringLiteral("\"x\"@example.org"));
        }) << QStringList{"Invalid sender email format", "Invalid reply-to email format"};
        // Four fields try four kinds of break: CR with LF, LF alone, CR alone, and U+2028, which
        // Unicode classes as a line separator and not as a control character. The key keeps its
        // "SG." start so that no prefix error joins the list.
        QTest::newRow("line breaks in single-line values")
            << Edit([](Page& p) {
                   p.edit("api_key_edit")->setText(QStringLiteral("SG.key\r\nX-Injected: 1"));
                   p.edit("smtp_password_edit")->setText(QStringLiteral("pass\nword"));
                   p.edit("from_name_edit")->setText(QStringLiteral("Team\rBcc: x"));
                   p.edit("imap_folder_edit")->setText(QStringLiteral("INBOX\u2028"));
               })
            << QStringList{"SendGrid API key cannot contain line breaks or other control characters",
                           "SMTP password cannot contain line breaks or other control characters",
                           "From name cannot contain line breaks or other control characters",
                           "IMAP folder cannot contain line breaks or other control characters"};
    }

    // Runs one row: apply the edit, press save, then expect either a single save signal and no
    // message, or a single message and no save.
    void validation() {
        QFETCH(Edit, edit);
        QFETCH(QStringList, errors);
        Page page = open_view();
        QSignalSpy saved(view.get(), &SettingsView::settings_saved);
        edit(page);
        page.click("save_button");
        if (errors.isEmpty()) {
            QVERIFY(view->validation_texts.isEmpty());
            QCOMPARE(saved.count(), 1);
            return;
        }
        QCOMPARE(view->validation_texts.size(), 1);
        // Rebuilds the whole message: heading, blank line, one "- " line per error. A single
        // missing host gives "Please fix the following errors:", an empty line, then "- SMTP host
        // is required".
        QStringList expected{"Please fix the following errors:", ""};
        for (const QString& error : errors)
            expected << "- " + error;
        QCOMPARE(view->validation_texts.first(), expected.join('\n'));
        QCOMPARE(saved.count(), 0);
        QVERIFY(view->has_unsaved_changes() || errors.contains("SendGrid API key is required"));
        // A rejected save stores nothing at all, not even the fields that were valid. The check
        // can ask for completely empty settings because init() cleared them.
        QVERIFY(stored().allKeys().isEmpty());
        QVERIFY(machine.state->entries.isEmpty());
    }

    // An empty key field means "leave the stored key alone", not "delete it"; the test covers this
    // with another provider chosen and then with SendGrid itself.
    void cleared_key_field_keeps_the_stored_key() {
        // Placed straight into the keyring before the page opens, under the same prefix and
        // account name that Machine::secret() looks up.
        machine.state->entries.insert(QStringLiteral("NonProfitBrevlon/sendgrid_api_key"),
                                      QStringLiteral("SG.stored-key-123456789"));
        // With SMTP chosen first, the save below is not subject to the SendGrid key check, so it
        // tests the keyring entry on its own. SMTP needs a host instead, which is filled in
        // further down.
        get_settings_manager().set_email_provider(QStringLiteral("smtp"));
        Page page = open_view();
        QCOMPARE(page.edit("api_key_edit")->text(), QStringLiteral("SG.stored-key-123456789"));
        page.edit("api_key_edit")->clear();
        page.edit("smtp_host_edit")->setText(QStringLiteral("smtp.example.org"));
        page.click("save_button");
        QVERIFY(view->validation_texts.isEmpty());
        QCOMPARE(machine.secret("sendgrid_api_key"), QStringLiteral("SG.stored-key-123456789"));

        // With SendGrid chosen, the stored key also satisfies validation.
        page.click_card("provider_cards", "sendgrid");
        page.click("save_button");
        QVERIFY(view->validation_texts.isEmpty());
        QCOMPARE(stored().value(QStringLiteral("email/provider")).toString(), QStringLiteral("sendgrid"));
    }

    // The SendGrid key is entered while SMTP is the chosen provider, because secrets of the
    // provider not in use must be saved as well.
    void secrets_and_imap_settings_are_saved() {
        Page page = open_view();
        page.click_card("provider_cards", "smtp");
        page.edit("smtp_host_edit")->setText(QStringLiteral("smtp.example.org"));
        page.edit("api_key_edit")->setText(QStringLiteral("  SG.key-with-spaces-around-123  "));
        page.check("inbox_scanning_check")->setChecked(true);
        page.click_card("imap_credential_cards", "separate_creds");
        page.edit("imap_host_edit")->setText(QStringLiteral(" imap.example.org "));
        page.spin("imap_port_spin")->setValue(143);
        page.check("imap_ssl_check")->setChecked(false);
        page.edit("imap_username_edit")->setText(QStringLiteral("reader"));
        page.edit("imap_password_edit")->setText(QStringLiteral("imap \"secret\""));
        // A folder name of blanks alone is treated as no name, and the default INBOX is stored in
        // its place.
        page.edit("imap_folder_edit")->setText(QStringLiteral("   "));
        // The line break inside the address has to survive, while the one at the end is dropped:
        // the stored text ends in "12345".
        page.get<QPlainTextEdit>("org_address_edit")->setPlainText(QStringLiteral("1 Road\nTown, ST 12345\n"));
        page.edit("unsubscribe_email_edit")->setText(QStringLiteral("stop@example.org"));
        page.click("save_button");
        QVERIFY(view->validation_texts.isEmpty());

        QCOMPARE(machine.secret("sendgrid_api_key"), QStringLiteral("SG.key-with-spaces-around-123"));
        // Quotes are part of the password and must come back exactly; nothing may strip them as if
        // they were delimiters.
        QCOMPARE(machine.secret("imap_password"), QStringLiteral("imap \"secret\""));
        QSettings file = stored();
        QCOMPARE(file.value(QStringLiteral("imap/host")).toString(), QStringLiteral("imap.example.org"));
        QCOMPARE(file.value(QStringLiteral("imap/port")).toInt(), 143);
        QCOMPARE(SettingsManager::to_bool(file.value(QStringLiteral("imap/use_ssl")), true), false);
        // As with use_ssl above, the fallback is the opposite of the expected value, so a missing
        // entry cannot pass for a stored false.
        QCOMPARE(SettingsManager::to_bool(file.value(QStringLiteral("imap/use_smtp_credentials")), true), false);
        QCOMPARE(file.value(QStringLiteral("imap/folder")).toString(), QStringLiteral("INBOX"));
        QCOMPARE(file.value(QStringLiteral("sender/org_address")).toString(), QStringLiteral("1 Road\nTown, ST 12345"));
        QCOMPARE(file.value(QStringLiteral("sender/unsubscribe_method")).toString(), QStringLiteral("mailto"));
        QCOMPARE(file.value(QStringLiteral("sender/unsubscribe_email")).toString(), QStringLiteral("stop@example.org"));

        // Scanning shows again because a host is stored; SMTP credentials
        // chosen later store no IMAP password.
        page = open_view();
        QVERIFY(page.check("inbox_scanning_check")->isChecked());
        QCOMPARE(page.edit("imap_password_edit")->text(), QStringLiteral("imap \"secret\""));
        // The page has already loaded its password, so emptying the keyring here leaves the field
        // filled. If the entry were back after the next save, that save must have written it.
        machine.state->entries.clear();
        page.click_card("imap_credential_cards", "smtp_creds");
        page.click("save_button");
        QVERIFY(machine.secret("imap_password").isEmpty());
        QVERIFY(SettingsManager::to_bool(stored().value(QStringLiteral("imap/use_smtp_credentials")), false));
    }

    // Losing the keyring during a save must not cost the user the other settings: the save
    // completes, the failure is logged without the password, and the badge changes.
    void failed_secret_store_does_not_stop_the_save() {
        LogCapture log;
        Page page = open_view();
        // Can be switched on while the page is open because the test and the store's backend share
        // one state object.
        machine.state->fail_writes = true;
        QSignalSpy saved(view.get(), &SettingsView::settings_saved);
        page.click_card("provider_cards", "smtp");
        page.edit("smtp_host_edit")->setText(QStringLiteral("smtp.example.org"));
        page.edit("smtp_password_edit")->setText(QStringLiteral("never-logged-secret"));
        page.click("save_button");
        // The signal still arrives exactly once, so listeners learn of the saved settings even
        // though the password did not reach the keyring.
        QCOMPARE(saved.count(), 1);
        QVERIFY(log.contains(QStringLiteral("Failed to store SMTP password: ")));
        QVERIFY(!log.joined().contains(QStringLiteral("never-logged-secret")));
        QCOMPARE(stored().value(QStringLiteral("smtp/host")).toString(), QStringLiteral("smtp.example.org"));
        QVERIFY(log.contains(QStringLiteral("Settings saved successfully")));
        // The secret now lives in memory only, and the badge says so.
        QCOMPARE(page.text("storage_badge"), QStringLiteral("Using temporary storage"));
    }

    void email_defaults_and_privacy_are_saved() {
        Page page = open_view();
        page.edit("api_key_edit")->setText(QStringLiteral("SG.some-key-1234567890"));
        page.spin("batch_size_spin")->setValue(200);
        page.spin("rate_limit_spin")->setValue(5);
        page.spin("retry_spin")->setValue(0);
        page.spin("daily_limit_spin")->setValue(2500);
        // Holding the old provider keeps it alive through the save. If it were freed, a new one
        // could be created at the same address and the pointers would compare equal.
        const std::shared_ptr<EmailProvider> before = get_email_provider();
        page.click("save_button");
        // The next send builds its sender from the saved settings.
        QVERIFY(get_email_provider() != before);
        QSettings file = stored();
        QCOMPARE(file.value(QStringLiteral("email/batch_size")).toInt(), 200);
        QCOMPARE(file.value(QStringLiteral("email/rate_limit")).toInt(), 5);
        QCOMPARE(file.value(QStringLiteral("email/retry_count")).toInt(), 0);
        QCOMPARE(file.value(QStringLiteral("email/daily_limit")).toInt(), 2500);
        QVERIFY(SettingsManager::to_bool(file.value(QStringLiteral("email/auto_unsubscribe")), false));
        // Falls back to true, so this passes only if the save wrote an explicit false for open
        // tracking.
        QVERIFY(!SettingsManager::to_bool(file.value(QStringLiteral("email/track_opens")), true));

        page = open_view();
        QCOMPARE(page.spin("batch_size_spin")->value(), 200);
        QCOMPARE(page.spin("rate_limit_spin")->value(), 5);
        // Zero retries is a real choice and must not be taken for "not set". The file check above
        // cannot tell the two apart, since toInt() gives 0 for a missing key as well; here a
        // missing value would show as the default 3.
        QCOMPARE(page.spin("retry_spin")->value(), 0);
        QCOMPARE(page.spin("daily_limit_spin")->value(), 2500);
    }

    void reset_to_defaults() {
        LogCapture log;
        // Two kinds of state are prepared: values stored before the page opens and, further down,
        // edits not yet saved. The reset has to clear both from the widgets.
        get_settings_manager().set_email_provider(QStringLiteral("smtp"));
        get_settings_manager().set_value(QStringLiteral("smtp/host"), QStringLiteral("smtp.example.org"));
        get_settings_manager().set_batch_size(300);
        Page page = open_view();
        page.edit("from_name_edit")->setText(QStringLiteral("Team"));
        page.spin("font_size_spin")->setValue(24);

        // A declined question must leave the unsaved edits as they were.
        view->reset_answer = false;
        page.click("reset_button");
        QCOMPARE(view->reset_questions, 1);
        QCOMPARE(page.edit("from_name_edit")->text(), QStringLiteral("Team"));

        view->reset_answer = true;
        page.click("reset_button");
        QCOMPARE(page.selected("provider_cards"), QStringLiteral("sendgrid"));
        QCOMPARE(page.edit("smtp_host_edit")->text(), QString());
        QCOMPARE(page.edit("from_name_edit")->text(), QString());
        QCOMPARE(page.spin("font_size_spin")->value(), 16);
        QCOMPARE(page.spin("batch_size_spin")->value(), SettingsManager::DEFAULT_BATCH_SIZE);
        QCOMPARE(page.spin("daily_limit_spin")->value(), SettingsManager::DEFAULT_DAILY_LIMIT);
        QCOMPARE(page.spin("smtp_port_spin")->value(), 587);
        QCOMPARE(page.edit("imap_folder_edit")->text(), QStringLiteral("INBOX"));
        QVERIFY(!page.check("inbox_scanning_check")->isChecked());
        // The reset changes the widgets and nothing else, so the page now differs from what is
        // stored and waits for a save; the file still says SMTP and 300 below.
        QVERIFY(view->has_unsaved_changes());
        QVERIFY(log.contains(QStringLiteral("Settings reset to defaults")));
        // Nothing stored yet.
        QCOMPARE(stored().value(QStringLiteral("email/provider")).toString(), QStringLiteral("smtp"));
        QCOMPARE(stored().value(QStringLiteral("email/batch_size")).toInt(), 300);

        // A save after the reset stores a provider the sending engine knows.
        page.edit("api_key_edit")->setText(QStringLiteral("SG.after-reset-12345678"));
        // The key entered just above is needed: the reset brought SendGrid back, which asks for a
        // key once the provider tab has been edited.
        page.click("save_button");
        QCOMPARE(stored().value(QStringLiteral("email/provider")).toString(), QStringLiteral("sendgrid"));
    }

    void preview_then_save_font() {
        LogCapture log;
        Page page = open_view();
        page.spin("font_size_spin")->setValue(20);
        // Index 2 is the dark theme, as the check on get_theme() confirms. The saved theme is
        // restored by index too, so reordering the entries means changing this test.
        page.get<QComboBox>("theme_combo")->setCurrentIndex(2);
        page.click("preview_button");
        // A preview applies to the whole application at once through the theme manager, yet writes
        // nothing: the font size key must still be absent from the settings.
        QCOMPARE(get_theme_manager().get_font_size(), 20);
        QCOMPARE(get_theme_manager().get_theme(), ThemeMode::DARK);
        QCOMPARE(page.save_status(), QStringLiteral("Preview active - save to keep changes"));
        QVERIFY(log.contains(QStringLiteral("Previewing theme=dark, font_size=20")));
        QVERIFY(!stored().contains(QStringLiteral("accessibility/font_size")));

        page.edit("api_key_edit")->setText(QStringLiteral("SG.font-test-123456789"));
        page.click("save_button");
        QCOMPARE(stored().value(QStringLiteral("accessibility/font_size")).toInt(), 20);
        QCOMPARE(stored().value(QStringLiteral("accessibility/theme_mode")).toString(), QStringLiteral("dark"));
        QVERIFY(log.contains(QStringLiteral("Accessibility settings saved: font_size=20, theme=dark")));
        page = open_view();
        QCOMPARE(page.spin("font_size_spin")->value(), 20);
        QCOMPARE(page.get<QComboBox>("theme_combo")->currentIndex(), 2);
        // init() puts back the font size but not the theme, so the dark theme has to be undone
        // here or it would stay on for the tests that follow.
        get_theme_manager().apply_theme(ThemeMode::SYSTEM);
    }

    // Goes through four exports on one page: cancelled, empty database, two records, and a folder
    // that does not exist. The boxes pile up in export_boxes, so each step checks the next index.
    void export_all_data() {
        TestDatabase db;
        QTemporaryDir out;
        Page page = open_view();

        view->export_folder.clear(); // cancelled chooser
        page.click("export_button");
        QVERIFY(view->export_boxes.isEmpty());

        view->export_folder = out.path();
        page.click("export_button");
        QCOMPARE(view->export_boxes.size(), 1);
        QCOMPARE(view->export_boxes.at(0).title, QStringLiteral("Export Complete"));
        QCOMPARE(view->export_boxes.at(0).text, QStringLiteral("No data to export. Database is empty."));
        // An empty database counts as a completed export with a message, and must not leave an
        // empty file behind.
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());

        SubscriberRepository subscribers(db.session());
        subscribers.create_with_consent(QStringLiteral("a@example.org"), QStringLiteral("Ann"));
        subscribers.create_with_consent(QStringLiteral("b@example.org"));
        // Committed before the export, so the rows are found whichever session the export reads
        // through.
        db.session().commit();
        page.click("export_button");
        QCOMPARE(view->export_boxes.size(), 2);
        const QString text = view->export_boxes.at(1).text;
        // The file name carries the moment of the export, so the test takes it from the folder,
        // checks just its pattern and then uses it to build the expected message.
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(
            QRegularExpression(QStringLiteral("^subscribers_\\d{8}_\\d{6}\\.csv$")).match(files.first()).hasMatch());
        QCOMPARE(text, QStringLiteral("Data exported to:\n%1\n\nFiles created:\n• %2 (2 records)")
                           .arg(QDir::toNativeSeparators(out.path()), files.first()));

        // Neither "missing" nor "deeper" exists. The export is expected to report failure for such
        // a path instead of creating the folders.
        view->export_folder = out.filePath(QStringLiteral("missing/deeper"));
        page.click("export_button");
        QCOMPARE(view->export_boxes.size(), 3);
        QVERIFY(view->export_boxes.at(2).failed);
        QCOMPARE(view->export_boxes.at(2).title, QStringLiteral("Export Failed"));
        QVERIFY(view->export_boxes.at(2).text.startsWith(QStringLiteral("Failed to export data:\n\n")));
    }
};

// Supplies a main() with a QApplication, which widgets need. The .moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsView)
#include "test_settings_view.moc"
