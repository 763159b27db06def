// The settings page against the local provider-API fake and Dovecot.
#include "support/LogCapture.h"
#include "ui/settings/SettingsViewHarness.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

// Drives a real settings page through its connection tests, against the peers described by
// TestPeers and, in one case, against a loopback port that refuses. A test prepares settings and
// stored secrets first, opens the view, edits or clicks through Page, then waits while the event
// loop runs until the view reports that its test has ended. Status text, card states and log lines
// are checked after that. The view, store and machine come from ViewFixture and are shared by the
// slots, so init() replaces the machine before each one. Several cases close or destroy the view
// mid-test and bound how long that may take.
class TestSettingsViewPeers : public QObject, ViewFixture {
    Q_OBJECT

    TestPeers peers = TestPeers::from_env();

    // Puts the key among the machine's stored secrets as if saved in an earlier session. Call it
    // before open_view(), since the test of a stored key starts when the page opens.
    void store_key(const QString& key) {
        machine.state->entries.insert(QStringLiteral("NonProfitBrevlon/sendgrid_api_key"), key);
    }

    // Fills the IMAP block for the peer mailbox with its own credentials.
    void fill_mailbox(Page& page, bool use_ssl, const QString& folder) {
        // Scanning is switched on and the separate card chosen before the fields are filled, so
        // the typed user name and password are the ones in use. A test wanting the SMTP
        // credentials has to click the other card after this helper.
        page.check("inbox_scanning_check")->setChecked(true);
        page.click_card("imap_credential_cards", "separate_creds");
        page.edit("imap_host_edit")->setText(QStringLiteral("127.0.0.1"));
        // The port must agree with the SSL box: on takes imap_tls_port, off takes
        // imap_starttls_port. Tests that want the silent port overwrite the value afterwards, so
        // this helper has to run first.
        page.spin("imap_port_spin")->setValue(use_ssl ? peers.imap_tls_port : peers.imap_starttls_port);
        page.check("imap_ssl_check")->setChecked(use_ssl);
        page.edit("imap_username_edit")->setText(peers.imap_user);
        page.edit("imap_password_edit")->setText(peers.imap_password);
        page.edit("imap_folder_edit")->setText(folder);
    }

    // Polls every 20 ms for up to 30 seconds. qWait() keeps the event loop turning, which lets the
    // result reach the page; a plain sleep would block it. Returns false if the test is still
    // running at the deadline, so callers wrap it in QVERIFY.
    static bool wait_for_imap_result(Page& page) {
        QElapsedTimer clock;
        clock.start();
        while (page.view->imap_test_running() && clock.elapsed() < 30000)
            QTest::qWait(20);
        return !page.view->imap_test_running();
    }

  private slots:
    // Qt Test calls this once, before the first init(), so the test settings are in place by the
    // time init() clears them.
    void initTestCase() { TestSettings::install(); }

    void init() {
        TestSettings::clear();
        // A fresh Machine drops secrets stored by the previous test or data row. Without this, a
        // key left behind would start a connection test when the next page opens.
        machine = Machine();
    }

    // Qt Test runs this after every test function and row, also after a failed check. Some tests
    // have already reset the view by then.
    void cleanup() { close_view(); }

    void stored_key_is_tested_at_start_data() {
        QTest::addColumn<QString>("key_switch"); // "" for the plain key
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("tracking_card_enabled");
        QTest::addColumn<bool>("mail_card_enabled");
        QTest::addColumn<bool>("opens_enabled");
        QTest::newRow("click and open tracking") << ""
                                                 << "✓ Connected | Enabled: Click Tracking, Open Tracking"
                                                 << "mailto" << false << true << true;
        // The one row where the account offers subscription tracking. The cards swap: the tracking
        // card becomes available and the mail card is disabled, whereas the other successful rows
        // leave only the mail card enabled.
        QTest::newRow("all tracking") << "trackingon"
                                      << "✓ Connected | Enabled: Subscription Tracking, Click Tracking, Open Tracking"
                                      << "sendgrid_tracking" << true << false << true;
        QTest::newRow("no tracking") << "trackingoff"
                                     << "✓ Connected | No tracking services enabled"
                                     << "mailto" << false << true << false;
        // An answer that lacks the flag gives the same result as tracking switched off: the
        // connection counts as successful and no service is listed.
        QTest::newRow("answers without a flag") << "trackingnoflag"
                                                << "✓ Connected | No tracking services enabled"
                                                << "mailto" << false << true << false;
        QTest::newRow("refused key") << "http401"
                                     << "Connection failed: Authentication failed - invalid API key"
                                     << "mailto" << false << true << false;
    }

    void stored_key_is_tested_at_start() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, key_switch);
        QFETCH(QString, method);
        QFETCH(bool, tracking_card_enabled);
        QFETCH(bool, mail_card_enabled);
        QFETCH(bool, opens_enabled);
        LogCapture log;
        // An empty switch selects the plain key; any other value asks the peers for a key carrying
        // that switch, which decides how the fake answers.
        store_key(key_switch.isEmpty() ? peers.api_key : peers.api_key_with(key_switch));
        // Both preferences are stored before the page opens. Open tracking is wanted in every row,
        // so a row with opens_enabled false shows the box unchecked despite the stored wish. The
        // stored method "url" is the one shown as the sendgrid_tracking card.
        get_settings_manager().set_track_opens(true);
        get_settings_manager().set_unsubscribe_method(QStringLiteral("url"));
        Page page = open_view();
        // The test runs on its own thread; the page is usable meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(!view->sendgrid_test_running(), 20000);
        // QTEST compares with the row's "status" column directly, which is why that column is not
        // fetched above.
        QTEST(page.text("sendgrid_test_status"), "status");
        // The automatic test may move the selected card and the check boxes, but these are not
        // user edits: the page must neither report unsaved changes nor show a save status.
        QVERIFY(!view->has_unsaved_changes());
        QVERIFY(page.save_status().isEmpty());
        if (page.text("sendgrid_test_status").startsWith(QStringLiteral("✓"))) {
            QCOMPARE(page.selected("unsubscribe_cards"), method);
            QVERIFY(log.contains(QStringLiteral("SendGrid connection test successful, services: ")));
        } else {
            // A refused key leaves the tracking state without a value, which differs from a known
            // false. The choice of method is therefore not re-derived.
            QVERIFY(!view->subscription_tracking().has_value());
            // Untested: the stored choice stays.
            QCOMPARE(page.selected("unsubscribe_cards"), QStringLiteral("sendgrid_tracking"));
        }
        QCOMPARE(page.card("unsubscribe_cards", "sendgrid_tracking")->isEnabled(), tracking_card_enabled);
        QCOMPARE(page.card("unsubscribe_cards", "mailto")->isEnabled(), mail_card_enabled);
        // The stored wish comes back once the account allows open tracking.
        QCOMPARE(page.check("track_opens_check")->isEnabled(), opens_enabled);
        QCOMPARE(page.check("track_opens_check")->isChecked(), opens_enabled);
        // Click tracking was never stored as wanted, so the box stays unchecked even in rows where
        // the account offers it.
        QVERIFY(!page.check("track_clicks_check")->isChecked());
        if (key_switch == QLatin1String("trackingoff"))
            QCOMPARE(page.check("track_opens_check")->toolTip(),
                     QStringLiteral("Enable Open Tracking in your SendGrid account settings"));
        // The capture began before the page opened, so this covers the whole automatic test: the
        // plain API key must not appear in the log.
        QVERIFY(!log.joined().contains(peers.api_key));
    }

    void manual_test_and_forgetting_on_smtp() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        Page page = open_view();
        page.edit("api_key_edit")->setText(peers.api_key_with(QStringLiteral("trackingon")));
        page.click("sendgrid_test_button");
        // The button is disabled as soon as the test starts and enabled again when it ends, as the
        // check after the wait shows.
        QVERIFY(!page.button("sendgrid_test_button")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!view->sendgrid_test_running(), 20000);
        QVERIFY(page.button("sendgrid_test_button")->isEnabled());
        // Compares with an engaged optional: the test must have produced a definite true, not
        // merely some value.
        QCOMPARE(view->subscription_tracking(), std::optional<bool>(true));
        QCOMPARE(page.selected("unsubscribe_cards"), QStringLiteral("sendgrid_tracking"));
        QCOMPARE(page.card("unsubscribe_cards", "mailto")->toolTip(),
                 QStringLiteral("SendGrid Subscription Tracking is enabled - use SendGrid Tracking"));
        QVERIFY(page.check("track_clicks_check")->isEnabled());
        QCOMPARE(page.check("track_clicks_check")->toolTip(),
                 QStringLiteral("Track when recipients click links in your emails"));

        page.click_card("provider_cards", "smtp");
        // Leaving SendGrid forgets the results. On the optional subscription_tracking(), the
        // exclamation mark tests for no value; a stored false would still fail this check.
        QVERIFY(!view->subscription_tracking() && !view->open_tracking() && !view->click_tracking());
        QCOMPARE(page.selected("unsubscribe_cards"), QStringLiteral("mailto"));
        QVERIFY(!page.check("track_clicks_check")->isEnabled());

        // Back to SendGrid: tracking unknown again until the next test.
        page.click_card("provider_cards", "sendgrid");
        QVERIFY(!page.card("unsubscribe_cards", "sendgrid_tracking")->isEnabled());
        // With tracking unknown the mail card is selectable again, although the earlier test had
        // disabled it.
        QVERIFY(page.card("unsubscribe_cards", "mailto")->isEnabled());
    }

    // Needs no peers, so it has no peer check. The page is built by hand because the API address
    // has to be replaced when the view is constructed.
    void unreachable_api_is_a_failed_connection() {
        Page page = open_view();
        // The view was built on the old store, so it is destroyed before that store is replaced.
        view.reset();
        store = machine.open_store();
        EndpointOverrides nowhere;
        // Loopback port 9 is expected to have no listener, so the connection is refused locally
        // without reaching the real service.
        nowhere.sendgrid_base_url = QStringLiteral("http://127.0.0.1:9/v3");
        view = std::make_unique<ScriptedSettingsView>(*store, nowhere);
        // The earlier Page wraps the destroyed view and must be rebound before it is used again.
        page = Page(*view);
        page.edit("api_key_edit")->setText(QStringLiteral("SG.unreachable-key-123456"));
        page.click("sendgrid_test_button");
        QTRY_VERIFY_WITH_TIMEOUT(!view->sendgrid_test_running(), 20000);
        QVERIFY2(page.text("sendgrid_test_status").startsWith(QStringLiteral("Connection failed: Connection error")),
                 qPrintable(page.text("sendgrid_test_status")));
        QVERIFY(!view->subscription_tracking().has_value());
    }

    void imap_test_through_the_page_data() {
        QTest::addColumn<bool>("use_ssl");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("password"); // "" for the right one
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("colour");
        const TestPeers& p = peers;
        // arg() fills the lowest-numbered marker first, so the count goes into %1 and the folder
        // into %2. With 3 messages in "News" the text would be "Connected! 3 messages in News".
        QTest::newRow("seeded folder over TLS")
            << true << p.imap_seeded_folder << ""
            << QStringLiteral("Connected! %1 messages in %2").arg(p.imap_seeded_count).arg(p.imap_seeded_folder)
            << text_tone_colour(TextTone::SUCCESS).name();
        // The folder is left empty and the expected text names INBOX, so this row covers the
        // default folder together with the STARTTLS port.
        QTest::newRow("INBOX with SSL off")
            << false << ""
            << "" << QStringLiteral("Connected! %1 messages in INBOX").arg(p.imap_inbox_count)
            << text_tone_colour(TextTone::SUCCESS).name();
        // The login works and only the folder is absent, hence the warning colour instead of the
        // error colour.
        QTest::newRow("missing folder is a warning")
            << true << "Not Here"
            << ""
            << "Connected but folder 'Not Here' not found" << text_tone_colour(TextTone::WARNING).name();
        // The password holds a space, quotes and a non-ASCII letter, so it also has to get through
        // IMAP quoting and encoding. Only the start of the message is given, because what follows
        // is not fixed here.
        QTest::newRow("wrong password is an error") << true << "INBOX"
                                                    << "wrong \"pass\" ü"
                                                    << "Login failed: " << text_tone_colour(TextTone::ERROR).name();
    }

    void imap_test_through_the_page() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(bool, use_ssl);
        QFETCH(QString, folder);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, colour);
        Page page = open_view();
        fill_mailbox(page, use_ssl, folder);
        // An empty column means the correct password, which fill_mailbox() has already entered.
        if (!password.isEmpty())
            page.edit("imap_password_edit")->setText(password);
        // The page's own time-out is long; the peers answer at once.
        page.click("imap_test_button");
        QCOMPARE(page.text("imap_test_status"), QStringLiteral("Testing..."));
        QVERIFY(!page.button("imap_test_button")->isEnabled());
        QVERIFY(wait_for_imap_result(page));
        QVERIFY2(page.text("imap_test_status").startsWith(message), qPrintable(page.text("imap_test_status")));
        // The tone is visible only as a colour in the label's style sheet, so the test looks for
        // the colour's hex name there.
        QVERIFY(page.label("imap_test_status")->styleSheet().contains(colour));
        QVERIFY(page.button("imap_test_button")->isEnabled());
    }

    // "Test Connection" for SMTP logs in for real, off the GUI thread: a
    // wrong password is not "Configuration valid".
    void smtp_test_through_the_page_data() {
        QTest::addColumn<QString>("password"); // "" for the right one
        QTest::addColumn<QString>("message");  // the start of the final status
        QTest::newRow("right login")
            << "" << QStringLiteral("Successfully connected to 127.0.0.1:%1").arg(peers.smtp_starttls_port);
        // 535 is the SMTP reply code for rejected authentication; the rest of the server's text is
        // left open.
        QTest::newRow("wrong password") << "wrong"
                                        << "Authentication failed: 535";
    }
    void smtp_test_through_the_page() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        QFETCH(QString, password);
        QFETCH(QString, message);
        Page page = open_view();
        page.click_card("provider_cards", "smtp");
        page.edit("smtp_host_edit")->setText(QStringLiteral("127.0.0.1"));
        page.spin("smtp_port_spin")->setValue(peers.smtp_starttls_port);
        page.check("smtp_tls_check")->setChecked(true);
        page.edit("smtp_username_edit")->setText(peers.smtp_user);
        page.edit("smtp_password_edit")->setText(password.isEmpty() ? peers.smtp_password : password);
        page.click("smtp_test_button");
        // This interim status follows the local checks. The final one replaces it when the
        // exchange ends, so it must be read before waiting.
        QVERIFY(page.text("smtp_test_status").startsWith(QStringLiteral("Configuration valid (127.0.0.1:")));
        QVERIFY(!page.button("smtp_test_button")->isEnabled());
        // The button becoming enabled again marks the end of the SMTP test; the final status is
        // read only after that.
        QTRY_VERIFY_WITH_TIMEOUT(page.button("smtp_test_button")->isEnabled(), 15000);
        QVERIFY2(page.text("smtp_test_status").startsWith(message), qPrintable(page.text("smtp_test_status")));
    }

    // A server that never answers: the page stays usable, and closing it
    // ends the test at once.
    void smtp_test_closed_mid_test() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        Page page = open_view();
        page.click_card("provider_cards", "smtp");
        page.edit("smtp_host_edit")->setText(QStringLiteral("127.0.0.1"));
        page.spin("smtp_port_spin")->setValue(peers.silent_port);
        page.click("smtp_test_button");
        // A running test keeps the button disabled and would swallow a second click. Enabling it
        // by hand lets the click reach the page's own check for a running test.
        page.button("smtp_test_button")->setEnabled(true);
        page.click("smtp_test_button");
        QCOMPARE(page.text("smtp_test_status"), QStringLiteral("Test already in progress..."));
        // Gives the exchange time to get under way, so closing interrupts a test that is really
        // waiting on the silent peer.
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        view->close();
        view.reset();
        QVERIFY(clock.elapsed() < 5000);
        // Keeps the event loop running after the view is gone, so a late result from the test
        // would show up here as a crash.
        QTest::qWait(300);
    }

    void imap_test_with_smtp_credentials() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        // The password goes into the secret store and the user name into the settings. Both must
        // be there before the page opens, as must the provider: the smtp_creds card is disabled
        // with SendGrid.
        machine.state->entries.insert(QStringLiteral("NonProfitBrevlon/smtp_password"), peers.smtp_password);
        get_settings_manager().set_email_provider(QStringLiteral("smtp"));
        get_settings_manager().set_value(QStringLiteral("smtp/username"), peers.smtp_user);
        Page page = open_view();
        fill_mailbox(page, true, QStringLiteral("INBOX"));
        page.click_card("imap_credential_cards", "smtp_creds");
        // The SMTP fields were loaded; empty them so the stored values are used.
        page.edit("smtp_username_edit")->clear();
        page.edit("smtp_password_edit")->clear();
        page.click("imap_test_button");
        QVERIFY(wait_for_imap_result(page));
        QCOMPARE(page.text("imap_test_status"),
                 QStringLiteral("Connected! %1 messages in INBOX").arg(peers.imap_inbox_count));
    }

    void one_test_at_a_time_and_closing_mid_test() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        LogCapture log;
        Page page = open_view();
        fill_mailbox(page, true, QStringLiteral("INBOX"));
        // Set after fill_mailbox(), which would otherwise put the normal TLS port back.
        page.spin("imap_port_spin")->setValue(peers.silent_port); // never answers
        page.click("imap_test_button");
        QVERIFY(view->imap_test_running());
        page.button("imap_test_button")->setEnabled(true);
        page.click("imap_test_button");
        QCOMPARE(page.text("imap_test_status"), QStringLiteral("Test already in progress..."));

        // The page stays responsive while the test waits.
        page.edit("imap_folder_edit")->setText(QStringLiteral("Other"));
        QTest::qWait(200);
        QVERIFY(view->imap_test_running());

        // Closing stops waiting; the result is ignored and nothing crashes.
        view->close();
        // close() alone must end the running state, before the view is destroyed. The destruction
        // is then timed separately.
        QVERIFY(!view->imap_test_running());
        QElapsedTimer clock;
        clock.start();
        view.reset();
        QVERIFY(clock.elapsed() < 5000);
        QTest::qWait(300);
    }

    void destroying_the_page_mid_test() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        Page page = open_view();
        // Uses SSL off, while the closing test above uses SSL on, so both kinds of connection are
        // interrupted while waiting.
        fill_mailbox(page, false, QStringLiteral("INBOX"));
        page.spin("imap_port_spin")->setValue(peers.silent_port);
        page.click("imap_test_button");
        QVERIFY(view->imap_test_running());
        QElapsedTimer clock;
        clock.start();
        view.reset(); // no cleanup() first
        QVERIFY(clock.elapsed() < 5000);
        QTest::qWait(300);
    }

    void finished_test_releases_its_thread() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        LogCapture log;
        Page page = open_view();
        fill_mailbox(page, true, QStringLiteral("INBOX"));
        page.click("imap_test_button");
        QVERIFY(wait_for_imap_result(page));
        // Checked without a further wait: the thread's clean-up must already be logged when the
        // page stops reporting a running test.
        QVERIFY(log.contains(QStringLiteral("IMAP test thread cleaned up")));
        // A second test may run now.
        page.click("imap_test_button");
        QVERIFY(view->imap_test_running());
        QVERIFY(wait_for_imap_result(page));
        QVERIFY(page.text("imap_test_status").startsWith(QStringLiteral("Connected! ")));
    }
};

// Supplies main() with the Qt application object and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestSettingsViewPeers)
#include "test_settings_view_peers.moc"
