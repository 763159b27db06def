/*
 * Drives the settings page through its widgets, found by object name, and checks the texts it
 * shows, the values it writes to the settings file and the secrets it hands to the credential
 * store. Each test calls open_view(), which builds a new store and a new page on the current
 * Machine. Calling it a second time within a test stands for a restart, since the Machine's
 * secrets and the settings file carry over while the widgets do not. Many tests are tables whose
 * rows hold a whole edit as a function, which the test body applies to the opened page before it
 * looks at the result.
 */
#include "SettingsViewHarness.h"
#include "database/Session.h"
#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/EmailProvider.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"
#include "ui/theme/ThemeManager.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace brevlon;
using namespace brevlon::test;

using Edit = std::function<void(Page&)>;
// Lets an Edit travel through a QVariant, which addColumn and QFETCH need for a std::function. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Edit)

namespace {

// Reads the stored values directly, without going through SettingsManager, so a test sees what was
// really written. QSettings cannot be copied; returning it works because the object is built in
// place in the caller. Objects on the same file within one process share their data, so a value
// set elsewhere shows up here at once.
QSettings stored() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("NonProfitBrevlon"),
                     QStringLiteral("NonProfitBrevlon"));
}

} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT

    Machine machine;
    // Declared before the view so that it is destroyed after it: the view is built on a reference
    // to this store.
    std::unique_ptr<CredentialStore> store;
    std::unique_ptr<ScriptedSettingsView> view;

    // Opens the page as a new program start would. The old view goes first, because replacing the
    // store frees the one that view was built on. A Page obtained earlier belongs to the destroyed
    // view, so a test that calls this again must assign the result to its page variable. Machine
    // switches such as has_keyring have to be set before the call, since the store is opened here.
    Page open_view() {
        view.reset();
        store = machine.open_store();
        view = std::make_unique<ScriptedSettingsView>(*store, local_endpoints());
        return Page(*view);
    }

  private slots:
    void initTestCase() { TestSettings::install(); }

    // Runs before every data row as well, so no row sees the settings or secrets of the one
    // before.
    void init() {
        TestSettings::clear();
        machine = Machine();
        // The theme manager is shared by the whole process and would otherwise keep a font size
        // that an earlier test previewed or saved.
        get_theme_manager().apply_font_size(SettingsManager::DEFAULT_FONT_SIZE);
    }

    // Same order as in open_view(): the view first, then the store it refers to.
    void cleanup() {
        view.reset();
        store.reset();
    }

    // Pins down what the page shows with an empty settings file and no secrets. Other tests rely
    // on these values, for example when they pick a number that has to differ from the default.
    void starts_from_defaults() {
        // Has to exist before the view is built, because the message checked below is logged while
        // the page is set up.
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
        // isHidden() reports an explicit hide even when no parent window is on screen, where
        // isVisible() would be false for every widget. With scanning off, the IMAP server fields
        // are hidden.
        QVERIFY(page.get<QWidget>("imap_server_group")->isHidden());
        QCOMPARE(page.spin("font_size_spin")->value(), 16);
        QCOMPARE(page.spin("batch_size_spin")->value(), SettingsManager::DEFAULT_BATCH_SIZE);
        QCOMPARE(page.spin("rate_limit_spin")->value(), 10);
        QCOMPARE(page.spin("retry_spin")->value(), 3);
        // The limits matter as much as the value: a daily limit of 0 cannot be entered, so the
        // page cannot store one that stops all sending.
        const QSpinBox* daily = page.spin("daily_limit_spin");
        QCOMPARE(daily->value(), 100);
        QCOMPARE(daily->minimum(), 1);
        QCOMPARE(daily->maximum(), 100000);
        QCOMPARE(daily->suffix(), QStringLiteral(" emails per day"));
        // Checked and disabled together: the user sees that the link is added but cannot turn it
        // off.
        QVERIFY(page.check("unsubscribe_link_check")->isChecked());
        QVERIFY(!page.check("unsubscribe_link_check")->isEnabled());
        QCOMPARE(page.text("sendgrid_status"), QStringLiteral("Not configured"));
        QCOMPARE(page.text("smtp_status"), QStringLiteral("Not configured"));
        // Filling the widgets while loading fires the same change signals as typing does, and this
        // must not leave the page marked as changed.
        QVERIFY(!view->has_unsaved_changes());
        QVERIFY(page.save_status().isEmpty());
        QCOMPARE(page.text("storage_badge"), QStringLiteral("Secure storage active"));
        QVERIFY(log.contains(QStringLiteral("SettingsView initialized")));
        // No key stored: no connection test at start.
        QVERIFY(page.text("sendgrid_test_status").isEmpty());
    }

    // The same page on a machine without a keyring. The badge changes both its text and its
    // colour, the orange that is also used for unsaved changes.
    void badge_without_keyring() {
        machine.has_keyring = false;
        Page page = open_view();
        QCOMPARE(page.text("storage_badge"), QStringLiteral("Using temporary storage"));
        QVERIFY(page.label("storage_badge")->styleSheet().contains(QStringLiteral("#e67e22")));
    }

    // The passwords hold characters that a careless store would cut or escape: spaces, both kinds
    // of quotes, a backslash, a hash sign and letters outside ASCII. The last row has no keyring
    // and takes the other branch of the test.
    void smtp_settings_survive_a_restart_data() {
        QTest::addColumn<bool>("has_keyring");
        QTest::addColumn<QString>("password");
        QTest::newRow("keyring, spaces and quotes") << true << QStringLiteral("pa ss \"word\" 'x' \\ #1");
        QTest::newRow("keyring, non-ASCII") << true << QStringLiteral("Grüße-日本-пароль");
        QTest::newRow("memory only") << false << QStringLiteral("temp pass");
    }

    // Changes every SMTP field, saves, checks the file and the keyring, then opens the page again
    // and expects the same values back. Each new value differs from its default, so a field that
    // was never stored would show up as 587 or as a checked TLS box.
    void smtp_settings_survive_a_restart() {
        QFETCH(bool, has_keyring);
        QFETCH(QString, password);
        machine.has_keyring = has_keyring;
        Page page = open_view();
        // Bound to this view, so the count has to be read before the page is opened again.
        QSignalSpy saved(view.get(), &SettingsView::settings_saved);
        page.click_card("provider_cards", "smtp");
        // The spaces around the host are there to be removed: " mail.example.org " is stored and
        // shown again as "mail.example.org".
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
        // The second argument is the opposite of the expected result, so a call that merely handed
        // it back would fail. The other to_bool checks in this class are built the same way.
        QCOMPARE(SettingsManager::to_bool(file.value(QStringLiteral("smtp/use_tls")), true), false);
        QCOMPARE(file.value(QStringLiteral("smtp/username")).toString(), QStringLiteral("sender@example.org"));
        // Looks at the text of the whole file instead of at known keys, so a password written
        // under an unexpected name is noticed too.
        QFile raw(TestSettings::file_path());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!QString::fromUtf8(raw.readAll()).contains(password));

        if (has_keyring) {
            QCOMPARE(machine.secret("smtp_password"), password);
            // A new process: new store on the same keyring, new page.
            page = open_view();
        } else {
            // Without a keyring the secret lives as long as the process's store.
            view = std::make_unique<ScriptedSettingsView>(*store, local_endpoints());
            // The assignment above destroyed the view that page was bound to, so page must be
            // bound to the new one before it is used again.
            page = Page(*view);
        }
        QCOMPARE(page.selected("provider_cards"), QStringLiteral("smtp"));
        QCOMPARE(page.edit("smtp_host_edit")->text(), QStringLiteral("mail.example.org"));
        QCOMPARE(page.spin("smtp_port_spin")->value(), 2525);
        QVERIFY(!page.check("smtp_tls_check")->isChecked());
        QCOMPARE(page.edit("smtp_username_edit")->text(), QStringLiteral("sender@example.org"));
        QCOMPARE(page.edit("smtp_password_edit")->text(), password);
        // Derived from the loaded fields: host, user name and password are all there, which is the
        // one combination that counts as configured.
        QCOMPARE(page.text("smtp_status"), QStringLiteral("Configured"));
        QCOMPARE(page.text("storage_badge"),
                 has_keyring ? QStringLiteral("Secure storage active") : QStringLiteral("Using temporary storage"));
        QVERIFY(!view->has_unsaved_changes());
    }

    // One row for each control, so that a control whose change signal is not connected fails under
    // its own name. The helpers capture by value because the functions run later, in the test
    // body; the names are string literals and outlive the lambdas.
    void every_control_marks_changes_data() {
        QTest::addColumn<Edit>("edit");
        const auto text = [](const char* name, const char* value) {
            return Edit([=](Page& p) { p.edit(name)->setText(QString::fromLatin1(value)); });
        };
        const auto spin = [](const char* name, int value) {
            return Edit([=](Page& p) { p.spin(name)->setValue(value); });
        };
        // Flips the box instead of setting a fixed state, because the defaults differ: TLS and SSL
        // start on, scanning starts off.
        const auto toggle = [](const char* name) {
            return Edit([=](Page& p) { p.check(name)->setChecked(!p.check(name)->isChecked()); });
        };
        for (const char* name :
             {"api_key_edit", "smtp_host_edit", "smtp_username_edit", "smtp_password_edit", "unsubscribe_email_edit",
              "imap_host_edit", "imap_username_edit", "imap_password_edit", "imap_folder_edit", "org_name_edit",
              "from_name_edit", "from_email_edit", "reply_to_edit"})
            QTest::newRow(name) << text(name, "x");
        // Setting a spin box to the value it already has emits nothing, so 20 has to differ from
        // every default in this list, such as 587, 993, 16, 10, 3 and 100. A changed default of 20
        // would break its row.
        for (const char* name : {"smtp_port_spin", "imap_port_spin", "font_size_spin", "batch_size_spin",
                                 "rate_limit_spin", "retry_spin", "daily_limit_spin"})
            QTest::newRow(name) << spin(name, 20);
        for (const char* name : {"smtp_tls_check", "imap_ssl_check", "inbox_scanning_check"})
            QTest::newRow(name) << toggle(name);
        // The postal address is a multi-line QPlainTextEdit, which the line edit helper above
        // cannot reach.
        QTest::newRow("org address") << Edit(
            [](Page& p) { p.get<QPlainTextEdit>("org_address_edit")->setPlainText(QStringLiteral("1 Road")); });
        // Index 2 is the dark theme, as preview_then_save_font() shows.
        QTest::newRow("theme") << Edit([](Page& p) { p.get<QComboBox>("theme_combo")->setCurrentIndex(2); });
        QTest::newRow("provider card") << Edit([](Page& p) { p.click_card("provider_cards", "smtp"); });
        QTest::newRow("imap credential card") << Edit([](Page& p) {
            p.check("inbox_scanning_check")->setChecked(true);
            p.click_card("imap_credential_cards", "separate_creds");
        });
    }

    // Checks the clean state before the edit, since otherwise a page that always reports changes
    // would pass.
    void every_control_marks_changes() {
        QFETCH(Edit, edit);
        Page page = open_view();
        QVERIFY(!view->has_unsaved_changes());
        edit(page);
        QVERIFY(view->has_unsaved_changes());
        QCOMPARE(page.save_status(), QStringLiteral("Unsaved changes"));
        QVERIFY(page.label("save_status")->styleSheet().contains(QStringLiteral("#e67e22")));
    }

    // The SendGrid text depends on the key alone: empty is "Not configured", a key beginning with
    // "SG." is "Configured", anything else is "Invalid key format". The SMTP text needs host, user
    // and password for "Configured"; a host or a user without the rest gives "Incomplete".
    void configuration_status_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sendgrid");
        QTest::addColumn<QString>("smtp");
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "Not configured"
                                   << "Not configured";
        QTest::newRow("good key, full smtp") << "SG.abc"
                                             << "h"
                                             << "u"
                                             << "p"
                                             << "Configured"
                                             << "Configured";
        QTest::newRow("bad key, host only") << "abc"
                                            << "h"
                                            << ""
                                            << ""
                                            << "Invalid key format"
                                            << "Incomplete";
        QTest::newRow("user only") << ""
                                   << ""
                                   << "u"
                                   << ""
                                   << "Not configured"
                                   << "Incomplete";
        // A password alone does not count as a started SMTP setup, unlike a user name alone in the
        // row above.
        QTest::newRow("password only") << ""
                                       << ""
                                       << ""
                                       << "p"
                                       << "Not configured"
                                       << "Not configured";
        // The prefix is compared with case, so "sg.abc" is refused. The SMTP half has host and
        // user but no password, which is still incomplete.
        QTest::newRow("lower-case prefix") << "sg.abc"
                                           << "h"
                                           << "u"
                                           << ""
                                           << "Invalid key format"
                                           << "Incomplete";
    }

    // Nothing is saved here: the status labels follow the fields while they are being edited.
    void configuration_status() {
        QFETCH(QString, key);
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        Page page = open_view();
        page.edit("api_key_edit")->setText(key);
        page.edit("smtp_host_edit")->setText(host);
        page.edit("smtp_username_edit")->setText(user);
        page.edit("smtp_password_edit")->setText(password);
        // QTEST takes the expected text from the column named in its second argument.
        QTEST(page.text("sendgrid_status"), "sendgrid");
        QTEST(page.text("smtp_status"), "smtp");
    }

    // Walks one page from SendGrid to SMTP and back. The steps build on each other, because the
    // last part checks what becomes of a choice made under SMTP once SendGrid returns, so their
    // order matters.
    void provider_rules() {
        Page page = open_view();
        const auto tooltip = [&](const char* group, const char* id) { return page.card(group, id)->toolTip(); };
        const QString untested = QStringLiteral("Test SendGrid connection to check tracking status");

        // SendGrid, never tested: both methods locked, the choice stays.
        QVERIFY(!page.card("unsubscribe_cards", "sendgrid_tracking")->isEnabled());
        QVERIFY(!page.card("unsubscribe_cards", "mailto")->isEnabled());
        QCOMPARE(tooltip("unsubscribe_cards", "sendgrid_tracking"), untested);
        QCOMPARE(tooltip("unsubscribe_cards", "mailto"), untested);
        // Locking a card does not clear it: mailto stays selected while it is disabled, so the
        // stored choice is not lost before the connection has been tested.
        QCOMPARE(page.selected("unsubscribe_cards"), QStringLiteral("mailto"));
        QCOMPARE(page.check("track_opens_check")->toolTip(),
                 QStringLiteral("Test SendGrid connection to check tracking availability"));
        QVERIFY(!page.check("track_clicks_check")->isEnabled());
        QVERIFY(!page.card("imap_credential_cards", "smtp_creds")->isEnabled());
        QCOMPARE(tooltip("imap_credential_cards", "smtp_creds"),
                 QStringLiteral("Only available when using SMTP provider"));
        // The group title carries the mark of the active provider, and it moves to the other group
        // when the provider changes.
        QCOMPARE(page.get<QGroupBox>("sendgrid_group")->title(), QStringLiteral("SendGrid Configuration (Active)"));
        QCOMPARE(page.get<QGroupBox>("smtp_group")->title(), QStringLiteral("SMTP Configuration"));
        // The stored "use SMTP credentials" (default on) cannot stay with SendGrid.
        QCOMPARE(page.selected("imap_credential_cards"), QStringLiteral("separate_creds"));

        // Under SMTP the reasons change as well as the locks: mailto opens up without any test,
        // while the SendGrid method stays locked with a tooltip that names the provider it needs.
        page.click_card("provider_cards", "smtp");
        QVERIFY(!page.card("unsubscribe_cards", "sendgrid_tracking")->isEnabled());
        QCOMPARE(tooltip("unsubscribe_cards", "sendgrid_tracking"),
                 QStringLiteral("Requires SendGrid with Subscription Tracking enabled"));
        QVERIFY(page.card("unsubscribe_cards", "mailto")->isEnabled());
        QCOMPARE(page.selected("unsubscribe_cards"), QStringLiteral("mailto"));
        QCOMPARE(page.check("track_opens_check")->toolTip(), QStringLiteral("Requires SendGrid as email provider"));
        QCOMPARE(page.check("track_clicks_check")->toolTip(), QStringLiteral("Requires SendGrid as email provider"));
        // None of the three tracking states may be reported as on while SMTP is the provider.
        QVERIFY(!view->subscription_tracking() && !view->open_tracking() && !view->click_tracking());
        QCOMPARE(page.get<QGroupBox>("smtp_group")->title(), QStringLiteral("SMTP Configuration (Active)"));
        QCOMPARE(page.get<QGroupBox>("sendgrid_group")->title(), QStringLiteral("SendGrid Configuration"));
        QVERIFY(page.card("imap_credential_cards", "smtp_creds")->isEnabled());

        // Scanning is switched on first, so that hiding the credentials block can only come from
        // the card chosen next.
        page.check("inbox_scanning_check")->setChecked(true);
        page.click_card("imap_credential_cards", "smtp_creds");
        // The mirror check box follows the card selection in both directions; it is seen cleared
        // again at the end of this test.
        QVERIFY(page.check("imap_use_smtp_mirror")->isChecked());
        QVERIFY(page.get<QWidget>("imap_credentials_block")->isHidden());

        // The user's "smtp_creds" choice is not kept here: with SendGrid there are no SMTP
        // credentials in use to borrow, so the page moves to separate ones and shows their fields
        // again.
        page.click_card("provider_cards", "sendgrid");
        QCOMPARE(page.selected("imap_credential_cards"), QStringLiteral("separate_creds"));
        QVERIFY(!page.check("imap_use_smtp_mirror")->isChecked());
        QVERIFY(!page.get<QWidget>("imap_credentials_block")->isHidden());
    }

    // The explanation has to follow the selected method, not the provider.
    void unsubscribe_explanation_follows_method() {
        Page page = open_view();
        page.click_card("provider_cards", "smtp");
        QVERIFY(page.text("unsubscribe_explanation").startsWith(QStringLiteral("Recipients click a mailto: link")));
        // Under SMTP this card is disabled, so the selection is set on the group instead of by a
        // click.
        view->findChild<CardSelectionGroup*>(QStringLiteral("unsubscribe_cards"))
            ->set_selected(QStringLiteral("sendgrid_tracking"));
        QVERIFY(page.text("unsubscribe_explanation").startsWith(QStringLiteral("SendGrid automatically adds")));
        // The address field stays available for both methods.
        QVERIFY(!page.edit("unsubscribe_email_edit")->isHidden());
    }

    // The banner is built from left to right: the provider, then the unsubscribe method, then a
    // third step for IMAP. The third step appears only when the method is mailto and scanning is
    // on, because only then do requests arrive as mail that has to be read.
    void banner_path_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("method"); // "" for none
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<QString>("credentials"); // "" for none
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("smtp, mail, no scanning")
            << "smtp"
            << "mailto" << false << "smtp_creds" << QStringList{"SMTP", "Email Request"};
        QTest::newRow("smtp, mail, smtp creds")
            << "smtp"
            << "mailto" << true << "smtp_creds" << QStringList{"SMTP", "Email Request", "IMAP (SMTP creds)"};
        QTest::newRow("smtp, mail, separate")
            << "smtp"
            << "mailto" << true << "separate_creds" << QStringList{"SMTP", "Email Request", "IMAP (separate)"};
        // With scanning on but no credential source, the step is still shown and marked as
        // pending: SMTP, Email Request, IMAP (pending).
        QTest::newRow("smtp, mail, no credential card")
            << "smtp"
            << "mailto" << true << "" << QStringList{"SMTP", "Email Request", "IMAP (pending)"};
        // SendGrid handles the requests itself here, so the path ends after two steps although
        // scanning is on and credentials are chosen.
        QTest::newRow("sendgrid tracking ignores scanning")
            << "sendgrid"
            << "sendgrid_tracking" << true << "separate_creds" << QStringList{"SendGrid", "SendGrid Tracking"};
        // Without a method the second step is pending, and no IMAP step follows even with scanning
        // on.
        QTest::newRow("no method") << "sendgrid"
                                   << "" << true << "separate_creds"
                                   << QStringList{"SendGrid", "Unsubscribe (pending)"};
    }

    // Sets the groups directly instead of clicking, since some rows need combinations whose cards
    // are locked, such as SendGrid tracking without a connection test.
    void banner_path() {
        QFETCH(QString, provider);
        QFETCH(QString, method);
        QFETCH(bool, scanning);
        QFETCH(QString, credentials);
        Page page = open_view();
        // The provider comes first because changing it can move the other two groups to different
        // cards, which would undo the row's values if they were set earlier.
        page.cards("provider_cards")->set_selected(provider);
        page.check("inbox_scanning_check")->setChecked(scanning);
        auto* methods = page.cards("unsubscribe_cards");
        method.isEmpty() ? methods->clear_selection() : methods->set_selected(method);
        auto* sources = page.cards("imap_credential_cards");
        credentials.isEmpty() ? sources->clear_selection() : sources->set_selected(credentials);
        // Clearing a selection emits nothing; a toggle makes the page re-derive.
        page.check("inbox_scanning_check")->setChecked(!scanning);
        // Puts the box back to the row's own value, so the two toggles change nothing except that
        // the banner is worked out again.
        page.check("inbox_scanning_check")->setChecked(scanning);
        QTEST(page.banner(), "steps");
    }

    // An empty reply-to falls back to the sender address, and blank sender fields are replaced by
    // sample values. In the last row both rules apply in turn: the sample address fills From, and
    // Reply-To then repeats it.
    void sender_preview_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("reply_to");
        QTest::addColumn<QString>("preview");
        QTest::newRow("all given") << "Friends"
                                   << "news@org.org"
                                   << "help@org.org"
                                   << "From: Friends <news@org.org>\nReply-To: help@org.org";
        QTest::newRow("reply-to falls back") << "Friends"
                                             << "news@org.org"
                                             << ""
                                             << "From: Friends <news@org.org>\nReply-To: news@org.org";
        QTest::newRow("all blank") << ""
                                   << ""
                                   << ""
                                   << "From: Newsletter <newsletter@yourorg.org>\nReply-To: newsletter@yourorg.org";
    }

    void sender_preview() {
        QFETCH(QString, name);
        QFETCH(QString, from);
        QFETCH(QString, reply_to);
        Page page = open_view();
        // Setting an empty text on an empty field emits nothing. Going through "x" makes sure the
        // name changes at least once, so the preview is worked out in the all-blank row too.
        page.edit("from_name_edit")->setText(QStringLiteral("x"));
        page.edit("from_name_edit")->setText(name);
        page.edit("from_email_edit")->setText(from);
        page.edit("reply_to_edit")->setText(reply_to);
        QTEST(page.text("header_preview"), "preview");
    }

    // Each row lists its errors in the order in which the page reports them. An empty list means
    // that the save has to go through.
    void validation_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("errors");
        // Returns a plain lambda, so the rows wrap it in Edit themselves to match the column type.
        // The value is copied into it because the edit runs later.
        const auto set = [](const char* name, QString value) { return [=](Page& p) { p.edit(name)->setText(value); }; };
        // No edit is needed: SendGrid is the default provider and no key is stored.
        QTest::newRow("sendgrid without any key") << Edit([](Page&) {}) << QStringList{"SendGrid API key is required"};
        QTest::newRow("sendgrid key without prefix") << Edit(set("api_key_edit", "AB.1234567890123456789012"))
                                                     << QStringList{"SendGrid API key should start with 'SG.'"};
        // The key has 15 characters, and saving checks its prefix but not this length. The
        // connection test refuses the very same key, see
        // local_checks_before_any_connection_data().
        QTest::newRow("short key with prefix passes") << Edit(set("api_key_edit", "SG.123456789012")) << QStringList{};
        QTest::newRow("smtp without host")
            << Edit([](Page& p) { p.click_card("provider_cards", "smtp"); }) << QStringList{"SMTP host is required"};
        // Validation does not stop at the first error; all four arrive in one message, with the
        // host before the addresses.
        QTest::newRow("all address errors together")
            << Edit([](Page& p) {
                   p.click_card("provider_cards", "smtp");
                   // The address fails on its one-letter top-level domain. The next one has a
                   // space before the at sign, and the third carries a line break that could start
                   // another mail header.
                   p.edit("from_email_edit")->setText(QStringLiteral("news@example.c"));
                   p.edit("reply_to_edit")->setText(QStringLiteral("a b@example.org"));
                   p.edit("unsubscribe_email_edit")->setText(QStringLiteral("stop@example.org\r\nBcc: x@y.org"));
               })
            << QStringList{"SMTP host is required", "Invalid sender email format", "Invalid reply-to email format",
                           "Invalid unsubscribe email format"};
        // Addresses are held to a plain ASCII form: a letter such as ë and a quoted local part are
        // both refused. The valid key keeps the missing-key error out of the list.
        QTest::newRow("non-ASCII and quoted addresses") << Edit([](Page& p) {
            p.edit("api_key_edit")->setText(QStringLiteral("SG.valid-key-1234567890"));
            p.edit("from_email_edit")->setText(QStringLiteral("zoë@example.org"));
            p.edit("reply_to_edit")->setText(QStringLiteral("\"x\"@example.org"));
        }) << QStringList{"Invalid sender email format", "Invalid reply-to email format"};
        // The line break rule covers fields of every section, whichever provider is active: the
        // SMTP password and the IMAP folder are reported although SendGrid is chosen. Such values
        // could otherwise add lines to a mail header or a protocol command.
        QTest::newRow("line breaks in single-line values")
            << Edit([](Page& p) {
                   p.edit("api_key_edit")->setText(QStringLiteral("SG.key\r\nX-Injected: 1"));
                   p.edit("smtp_password_edit")->setText(QStringLiteral("pass\nword"));
                   p.edit("from_name_edit")->setText(QStringLiteral("Team\rBcc: x"));
                   // U+2028 is the Unicode line separator. It lies outside the ASCII control
                   // range, so a check for CR and LF alone would let it through.
                   p.edit("imap_folder_edit")->setText(QStringLiteral("INBOX\u2028"));
               })
            << QStringList{"SendGrid API key cannot contain line breaks or other control characters",
                           "SMTP password cannot contain line breaks or other control characters",
                           "From name cannot contain line breaks or other control characters",
                           "IMAP folder cannot contain line breaks or other control characters"};
    }

    // Either the save succeeds without a message, or it shows one message and leaves the file and
    // the keyring untouched.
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
        // Rebuilds the message: a heading, an empty line, then one line per error. For a missing
        // host this gives the heading, a blank line and "- SMTP host is required".
        QStringList expected{"Please fix the following errors:", ""};
        for (const QString& error : errors)
            expected << "- " + error;
        QCOMPARE(view->validation_texts.first(), expected.join('\n'));
        QCOMPARE(saved.count(), 0);
        // The row without an edit has nothing unsaved, which is why the missing-key error is let
        // through here. In the other rows the refused edits must still count as unsaved.
        QVERIFY(view->has_unsaved_changes() || errors.contains("SendGrid API key is required"));
        // Both places are empty because validation comes before the first write; a save that
        // failed halfway would leave keys behind.
        QVERIFY(stored().allKeys().isEmpty());
        QVERIFY(machine.state->entries.isEmpty());
    }

    // An empty key field means "leave the stored key alone", not "delete it".
    void cleared_key_field_keeps_the_stored_key() {
        // Placed straight into the keyring, under service name and entry name, before the page
        // opens and loads it.
        machine.state->entries.insert(QStringLiteral("NonProfitBrevlon/sendgrid_api_key"),
                                      QStringLiteral("SG.stored-key-123456789"));
        // With SMTP chosen no SendGrid key is demanded, so the save with the cleared field gets
        // past validation.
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
        // The key field is still empty at this point; it is the entry in the keyring that lets the
        // save pass.
        page.click("save_button");
        QVERIFY(view->validation_texts.isEmpty());
        QCOMPARE(stored().value(QStringLiteral("email/provider")).toString(), QStringLiteral("sendgrid"));
    }

    // Shows what is tidied on saving and what is kept: spaces around the key and the host are
    // removed, the quotes inside the password stay.
    void secrets_and_imap_settings_are_saved() {
        Page page = open_view();
        page.click_card("provider_cards", "smtp");
        page.edit("smtp_host_edit")->setText(QStringLiteral("smtp.example.org"));
        page.edit("api_key_edit")->setText(QStringLiteral("  SG.key-with-spaces-around-123  "));
        page.check("inbox_scanning_check")->setChecked(true);
        // Scanning and separate credentials are chosen before the IMAP fields are filled, as a
        // user would have to do to see them.
        page.click_card("imap_credential_cards", "separate_creds");
        page.edit("imap_host_edit")->setText(QStringLiteral(" imap.example.org "));
        page.spin("imap_port_spin")->setValue(143);
        page.check("imap_ssl_check")->setChecked(false);
        page.edit("imap_username_edit")->setText(QStringLiteral("reader"));
        page.edit("imap_password_edit")->setText(QStringLiteral("imap \"secret\""));
        // A folder of blanks only is stored as "INBOX", so that scanning always has a folder to
        // open.
        page.edit("imap_folder_edit")->setText(QStringLiteral("   "));
        // The line break inside the address is kept, the one at its end is dropped.
        page.get<QPlainTextEdit>("org_address_edit")->setPlainText(QStringLiteral("1 Road\nTown, ST 12345\n"));
        page.edit("unsubscribe_email_edit")->setText(QStringLiteral("stop@example.org"));
        page.click("save_button");
        QVERIFY(view->validation_texts.isEmpty());

        QCOMPARE(machine.secret("sendgrid_api_key"), QStringLiteral("SG.key-with-spaces-around-123"));
        QCOMPARE(machine.secret("imap_password"), QStringLiteral("imap \"secret\""));
        QSettings file = stored();
        QCOMPARE(file.value(QStringLiteral("imap/host")).toString(), QStringLiteral("imap.example.org"));
        QCOMPARE(file.value(QStringLiteral("imap/port")).toInt(), 143);
        QCOMPARE(SettingsManager::to_bool(file.value(QStringLiteral("imap/use_ssl")), true), false);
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
        // Emptied behind the page's back while its password field is still filled. If the save
        // below wrote the IMAP password, it would reappear here.
        machine.state->entries.clear();
        page.click_card("imap_credential_cards", "smtp_creds");
        page.click("save_button");
        QVERIFY(machine.secret("imap_password").isEmpty());
        QVERIFY(SettingsManager::to_bool(stored().value(QStringLiteral("imap/use_smtp_credentials")), false));
    }

    // A keyring that refuses to write must not cost the user the other settings: the save goes on,
    // the signal is sent, and the failure is only logged.
    void failed_secret_store_does_not_stop_the_save() {
        LogCapture log;
        Page page = open_view();
        // Set after the page has opened, so the store starts out with a working keyring and the
        // failure comes only with the first write.
        machine.state->fail_writes = true;
        QSignalSpy saved(view.get(), &SettingsView::settings_saved);
        page.click_card("provider_cards", "smtp");
        page.edit("smtp_host_edit")->setText(QStringLiteral("smtp.example.org"));
        page.edit("smtp_password_edit")->setText(QStringLiteral("never-logged-secret"));
        page.click("save_button");
        QCOMPARE(saved.count(), 1);
        QVERIFY(log.contains(QStringLiteral("Failed to store SMTP password: ")));
        // The failure message may name the kind of secret but not contain its value, so the whole
        // log is searched.
        QVERIFY(!log.joined().contains(QStringLiteral("never-logged-secret")));
        QCOMPARE(stored().value(QStringLiteral("smtp/host")).toString(), QStringLiteral("smtp.example.org"));
        QVERIFY(log.contains(QStringLiteral("Settings saved successfully")));
        // The secret now lives in memory only, and the badge says so.
        QCOMPARE(page.text("storage_badge"), QStringLiteral("Using temporary storage"));
    }

    // Changes the sending limits, saves, and checks them in the file and on a newly opened page.
    void email_defaults_and_privacy_are_saved() {
        Page page = open_view();
        page.edit("api_key_edit")->setText(QStringLiteral("SG.some-key-1234567890"));
        page.spin("batch_size_spin")->setValue(200);
        page.spin("rate_limit_spin")->setValue(5);
        // 0 is a real choice here, meaning no retries. It must be stored as 0 and not be taken for
        // "not set", which would bring back the default of 3.
        page.spin("retry_spin")->setValue(0);
        page.spin("daily_limit_spin")->setValue(2500);
        // Holding the shared pointer keeps the old provider alive. If it were freed, a new one
        // could be created at the same address and the comparison below would see no difference.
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
        QVERIFY(!SettingsManager::to_bool(file.value(QStringLiteral("email/track_opens")), true));

        page = open_view();
        QCOMPARE(page.spin("batch_size_spin")->value(), 200);
        QCOMPARE(page.spin("rate_limit_spin")->value(), 5);
        QCOMPARE(page.spin("retry_spin")->value(), 0);
        QCOMPARE(page.spin("daily_limit_spin")->value(), 2500);
    }

    // A reset changes the fields on the page only; the file keeps its old values until the user
    // saves. The test goes through a refused reset, an accepted one and a save.
    void reset_to_defaults() {
        LogCapture log;
        // Stored before the page opens, so the reset has values to replace that came from the file
        // as well as ones typed into the page.
        get_settings_manager().set_email_provider(QStringLiteral("smtp"));
        get_settings_manager().set_value(QStringLiteral("smtp/host"), QStringLiteral("smtp.example.org"));
        get_settings_manager().set_batch_size(300);
        Page page = open_view();
        page.edit("from_name_edit")->setText(QStringLiteral("Team"));
        page.spin("font_size_spin")->setValue(24);

        // The scripted answer to the confirmation question. A refusal must leave the typed name in
        // place, and the counter shows that the question was really asked.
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
        // The reset leaves the page marked as changed, since the fields now differ from what is
        // stored.
        QVERIFY(view->has_unsaved_changes());
        QVERIFY(log.contains(QStringLiteral("Settings reset to defaults")));
        // Nothing stored yet.
        QCOMPARE(stored().value(QStringLiteral("email/provider")).toString(), QStringLiteral("smtp"));
        // The batch size of 300 is still in the file although the page already shows the default.
        QCOMPARE(stored().value(QStringLiteral("email/batch_size")).toInt(), 300);

        // A save after the reset stores a provider the sending engine knows.
        page.edit("api_key_edit")->setText(QStringLiteral("SG.after-reset-12345678"));
        page.click("save_button");
        QCOMPARE(stored().value(QStringLiteral("email/provider")).toString(), QStringLiteral("sendgrid"));
    }

    // A preview changes the running program's theme and font but stores nothing; only the save
    // that follows writes them.
    void preview_then_save_font() {
        LogCapture log;
        Page page = open_view();
        page.spin("font_size_spin")->setValue(20);
        page.get<QComboBox>("theme_combo")->setCurrentIndex(2);
        page.click("preview_button");
        // Asks the theme manager itself, because the spin box would show 20 even if the preview
        // had done nothing.
        QCOMPARE(get_theme_manager().get_font_size(), 20);
        QCOMPARE(get_theme_manager().get_theme(), ThemeMode::DARK);
        QCOMPARE(page.save_status(), QStringLiteral("Preview active - save to keep changes"));
        QVERIFY(log.contains(QStringLiteral("Previewing theme=dark, font_size=20")));
        QVERIFY(!stored().contains(QStringLiteral("accessibility/font_size")));

        // SendGrid is the default provider, so the save would be refused without a key.
        page.edit("api_key_edit")->setText(QStringLiteral("SG.font-test-123456789"));
        page.click("save_button");
        QCOMPARE(stored().value(QStringLiteral("accessibility/font_size")).toInt(), 20);
        QCOMPARE(stored().value(QStringLiteral("accessibility/theme_mode")).toString(), QStringLiteral("dark"));
        QVERIFY(log.contains(QStringLiteral("Accessibility settings saved: font_size=20, theme=dark")));
        page = open_view();
        QCOMPARE(page.spin("font_size_spin")->value(), 20);
        QCOMPARE(page.get<QComboBox>("theme_combo")->currentIndex(), 2);
        // The theme manager outlives the test and init() resets only the font size, so the dark
        // theme has to be taken back here.
        get_theme_manager().apply_theme(ThemeMode::SYSTEM);
    }

    // The first click shows the key and turns the button into "Hide", the second masks it again.
    // The SMTP password has its own button.
    void show_buttons_unmask() {
        Page page = open_view();
        QLineEdit* key = page.edit("api_key_edit");
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        page.click("api_key_show_button");
        QCOMPARE(key->echoMode(), QLineEdit::Normal);
        QCOMPARE(page.button("api_key_show_button")->text(), QStringLiteral("Hide"));
        page.click("api_key_show_button");
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        page.click("smtp_password_show_button");
        QCOMPARE(page.edit("smtp_password_edit")->echoMode(), QLineEdit::Normal);
    }

    // Each row names an edit, the test button to press, the label to read and the text expected
    // there. All of these answers come from the fields alone, so no server is needed.
    void local_checks_before_any_connection_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status_label");
        QTest::addColumn<QString>("status");
        const auto key = [](QString value) { return Edit([=](Page& p) { p.edit("api_key_edit")->setText(value); }); };
        QTest::newRow("sendgrid, empty key") << key("") << "sendgrid_test_button"
                                             << "sendgrid_test_status"
                                             << "Enter an API key first";
        // "SG." and twelve digits make 15 characters. The prefix is right, yet the key is refused
        // here with the prefix message, while a save accepts it.
        QTest::newRow("sendgrid, 15 characters") << key("SG.123456789012") << "sendgrid_test_button"
                                                 << "sendgrid_test_status"
                                                 << "API key should start with 'SG.'";
        QTest::newRow("sendgrid, wrong prefix") << key("XY.12345678901234567890") << "sendgrid_test_button"
                                                << "sendgrid_test_status"
                                                << "API key should start with 'SG.'";
        QTest::newRow("smtp, no host") << Edit([](Page&) {}) << "smtp_test_button"
                                       << "smtp_test_status"
                                       << "Enter SMTP host first";
        // The host is trimmed before it is put in front of the port, so " mail.example.org " and
        // 465 give mail.example.org:465.
        QTest::newRow("smtp, host") << Edit([](Page& p) {
            p.edit("smtp_host_edit")->setText(QStringLiteral(" mail.example.org "));
            p.spin("smtp_port_spin")->setValue(465);
        }) << "smtp_test_button"
                                    << "smtp_test_status"
                                    << "Configuration valid (mail.example.org:465)";
        QTest::newRow("imap, no host") << Edit([](Page&) {}) << "imap_test_button"
                                       << "imap_test_status"
                                       << "Enter IMAP host first";
        // The IMAP host is filled in so that the host check passes and the credentials are looked
        // at. These are borrowed from SMTP, where a user name is given but no password.
        QTest::newRow("imap, SMTP credentials missing") << Edit([](Page& p) {
            p.click_card("provider_cards", "smtp");
            p.click_card("imap_credential_cards", "smtp_creds");
            p.edit("imap_host_edit")->setText(QStringLiteral("127.0.0.1"));
            p.edit("smtp_username_edit")->setText(QStringLiteral("user"));
        }) << "imap_test_button"
                                                        << "imap_test_status"
                                                        << "Configure SMTP credentials first";
        // The provider stays at SendGrid, so separate credentials are in force, and a password
        // without a user name is not enough.
        QTest::newRow("imap, own credentials missing") << Edit([](Page& p) {
            p.edit("imap_host_edit")->setText(QStringLiteral("127.0.0.1"));
            p.edit("imap_password_edit")->setText(QStringLiteral("only a password"));
        }) << "imap_test_button"
                                                       << "imap_test_status"
                                                       << "Enter IMAP username and password";
    }

    void local_checks_before_any_connection() {
        QFETCH(Edit, edit);
        QFETCH(QString, button);
        QFETCH(QString, status_label);
        LogCapture log;
        Page page = open_view();
        edit(page);
        // The converted text is a temporary that lives until the end of this statement, long
        // enough for the call to use the pointer.
        page.click(qPrintable(button));
        QTEST(page.text(qPrintable(status_label)), "status");
        // A refused check must also not leave an IMAP test running in the background.
        QVERIFY(!view->imap_test_running());
        // Only the row with an SMTP host reaches the validated state, and only there is the log
        // line expected.
        if (button == QLatin1String("smtp_test_button") && page.text("smtp_test_status").startsWith("Configuration"))
            QVERIFY(log.contains(QStringLiteral("SMTP configuration validated: mail.example.org:465")));
    }

    // Takes the export through four outcomes in turn: a cancelled folder choice, an empty
    // database, a written file and a folder that cannot be used. The boxes collect in one list, so
    // each step looks at the next index.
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
        // Finding nothing to export must not leave an empty file behind.
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());

        SubscriberRepository subscribers(db.session());
        subscribers.create_with_consent(QStringLiteral("a@example.org"), QStringLiteral("Ann"));
        subscribers.create_with_consent(QStringLiteral("b@example.org"));
        // Until this commit another session on the database would not see the two rows.
        db.session().commit();
        page.click("export_button");
        QCOMPARE(view->export_boxes.size(), 2);
        const QString text = view->export_boxes.at(1).text;
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        // Subscribers are the only rows in the database, and data without rows gets no file of its
        // own.
        QCOMPARE(files.size(), 1);
        // The file name carries eight digits and six digits as a stamp, so the test matches its
        // shape and takes the actual name from the folder.
        QVERIFY(
            QRegularExpression(QStringLiteral("^subscribers_\\d{8}_\\d{6}\\.csv$")).match(files.first()).hasMatch());
        // The message repeats the folder in the platform's notation and gives the number of
        // records, here the two subscribers created above.
        QCOMPARE(text, QStringLiteral("Data exported to:\n%1\n\nFiles created:\n• %2 (2 records)")
                           .arg(QDir::toNativeSeparators(out.path()), files.first()));

        // Neither this folder nor its parent exists. The export is expected to report the failure
        // instead of creating them.
        view->export_folder = out.filePath(QStringLiteral("missing/deeper"));
        page.click("export_button");
        QCOMPARE(view->export_boxes.size(), 3);
        QVERIFY(view->export_boxes.at(2).failed);
        QCOMPARE(view->export_boxes.at(2).title, QStringLiteral("Export Failed"));
        QVERIFY(view->export_boxes.at(2).text.startsWith(QStringLiteral("Failed to export data:\n\n")));
    }
};

// The class is declared in a source file, so its moc output has to be included here, after the
// declaration.
QTEST_MAIN(TestSettingsView)
#include "test_settings_view.moc"
