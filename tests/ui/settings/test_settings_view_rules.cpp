// The settings page's rules: what follows from each choice, change marking,
// status lines, the banner, the header preview and the checks made before
// any connection.
#include "support/LogCapture.h"
#include "ui/settings/SettingsViewHarness.h"
#include "ui/theme/ThemeManager.h"

#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

// Checks what the settings page derives from its own controls, mostly without any network traffic.
// Each test opens a page on cleared settings and a fresh machine, changes controls through Page,
// and reads back the labels, tooltips, card states or banner that the change signals should have
// updated. Table-driven tests can carry an Edit, a stored action that is run later on the row's
// own page. The provider choice drives most other rules, so tests set it before the cards that
// depend on it. The connection checks stop at local validation, except for one SMTP row that tries
// a closed loopback port.
class TestSettingsViewRules : public QObject, ViewFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { TestSettings::install(); }

    void init() {
        TestSettings::clear();
        machine = Machine();
        // The theme manager comes from a global getter and is not replaced with the machine, and
        // one row below sets the font size to 20. Applying the default here keeps a size from
        // carrying over into the next test.
        get_theme_manager().apply_font_size(SettingsManager::DEFAULT_FONT_SIZE);
    }

    void cleanup() { close_view(); }

    void every_control_marks_changes_data() {
        QTest::addColumn<Edit>("edit");
        // These helpers return actions that run after this function has ended. They capture by
        // value, and the captured pointers refer to string literals, so nothing dangles when the
        // action is called.
        const auto text = [](const char* name, const char* value) {
            return Edit([=](Page& p) { p.edit(name)->setText(QString::fromLatin1(value)); });
        };
        // A spin box signals only a real change, so the value passed in must differ from the one
        // the page opens with.
        const auto spin = [](const char* name, int value) {
            return Edit([=](Page& p) { p.spin(name)->setValue(value); });
        };
        // Flips the current state instead of setting a fixed one, so the box changes whatever its
        // default is.
        const auto toggle = [](const char* name) {
            return Edit([=](Page& p) { p.check(name)->setChecked(!p.check(name)->isChecked()); });
        };
        // Each name is both the row's label and the object name looked up on the page. A new text
        // field belongs in this list so that its change marking is covered.
        for (const char* name :
             {"api_key_edit", "smtp_host_edit", "smtp_username_edit", "smtp_password_edit", "unsubscribe_email_edit",
              "imap_host_edit", "imap_username_edit", "imap_password_edit", "imap_folder_edit", "org_name_edit",
              "from_name_edit", "from_email_edit", "reply_to_edit"})
            QTest::newRow(name) << text(name, "x");
        // The one value 20 serves all these spin boxes. If a default ever becomes 20, that row
        // makes no change and fails, and it then needs another number.
        for (const char* name : {"smtp_port_spin", "imap_port_spin", "font_size_spin", "batch_size_spin",
                                 "rate_limit_spin", "retry_spin", "daily_limit_spin"})
            QTest::newRow(name) << spin(name, 20);
        for (const char* name : {"smtp_tls_check", "imap_ssl_check", "inbox_scanning_check"})
            QTest::newRow(name) << toggle(name);
        QTest::newRow("org address") << Edit(
            [](Page& p) { p.get<QPlainTextEdit>("org_address_edit")->setPlainText(QStringLiteral("1 Road")); });
        // Index 2 must not be the entry selected at opening, because a combo box signals only when
        // its index changes.
        QTest::newRow("theme") << Edit([](Page& p) { p.get<QComboBox>("theme_combo")->setCurrentIndex(2); });
        // A fresh page starts with SendGrid, so choosing SMTP is a real change.
        QTest::newRow("provider card") << Edit([](Page& p) { p.click_card("provider_cards", "smtp"); });
        QTest::newRow("imap credential card") << Edit([](Page& p) {
            p.check("inbox_scanning_check")->setChecked(true);
            p.click_card("imap_credential_cards", "separate_creds");
        });
    }

    void every_control_marks_changes() {
        QFETCH(Edit, edit);
        Page page = open_view();
        // Opening the page can itself move a selection, such as the stored "use SMTP credentials"
        // choice giving way to separate_creds under SendGrid. That must not count as a user edit,
        // so the page has to start unmarked.
        QVERIFY(!view->has_unsaved_changes());
        edit(page);
        QVERIFY(view->has_unsaved_changes());
        QCOMPARE(page.save_status(), QStringLiteral("Unsaved changes"));
        // The warning tone shows only as a colour in the style sheet, which is searched for the
        // colour's hex name.
        QVERIFY(page.label("save_status")->styleSheet().contains(text_tone_colour(TextTone::WARNING).name()));
    }

    // The sendgrid column depends on the key alone, the smtp column on host, user and password
    // together. Each row sets all four inputs, so both labels are checked in every combination
    // listed.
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
        // "SG.abc" is enough for "Configured": this label looks at the form of the key and does
        // not say that a connection was tested.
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
        // A user name without a host already counts as a started SMTP setup, just as a host
        // without a user name does in the row above.
        QTest::newRow("user only") << ""
                                   << ""
                                   << "u"
                                   << ""
                                   << "Not configured"
                                   << "Incomplete";
        // A password alone does not count as a started setup, so the label stays at "Not
        // configured" and not "Incomplete".
        QTest::newRow("password only") << ""
                                       << ""
                                       << ""
                                       << "p"
                                       << "Not configured"
                                       << "Not configured";
        // The prefix is compared with case, so "sg." is refused. Host and user without a password
        // are still "Incomplete".
        QTest::newRow("lower-case prefix") << "sg.abc"
                                           << "h"
                                           << "u"
                                           << ""
                                           << "Invalid key format"
                                           << "Incomplete";
    }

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
        // The labels follow the fields as they are typed; nothing was saved or tested before this
        // point.
        QTEST(page.text("sendgrid_status"), "sendgrid");
        QTEST(page.text("smtp_status"), "smtp");
    }

    // Walks one page from SendGrid to SMTP and back. The order matters, because each block relies
    // on the selections that the one before it left behind.
    void provider_rules() {
        Page page = open_view();
        const auto tooltip = [&](const char* group, const char* id) { return page.card(group, id)->toolTip(); };
        const QString untested = QStringLiteral("Test SendGrid connection to check tracking status");

        // SendGrid, never tested: tracking waits for a test, the mail request
        // works with any account and stays selectable.
        QVERIFY(!page.card("unsubscribe_cards", "sendgrid_tracking")->isEnabled());
        // The mail card is enabled and selected by default while tracking is unknown, so the page
        // has a usable unsubscribe method before any test.
        QVERIFY(page.card("unsubscribe_cards", "mailto")->isEnabled());
        QCOMPARE(tooltip("unsubscribe_cards", "sendgrid_tracking"), untested);
        QCOMPARE(page.selected("unsubscribe_cards"), QStringLiteral("mailto"));
        QCOMPARE(page.check("track_opens_check")->toolTip(),
                 QStringLiteral("Test SendGrid connection to check tracking availability"));
        QVERIFY(!page.check("track_clicks_check")->isEnabled());
        // SMTP credentials can be reused for IMAP only while SMTP is the provider; the tooltip
        // must give that reason.
        QVERIFY(!page.card("imap_credential_cards", "smtp_creds")->isEnabled());
        QCOMPARE(tooltip("imap_credential_cards", "smtp_creds"),
                 QStringLiteral("Only available when using SMTP provider"));
        QCOMPARE(page.get<QGroupBox>("sendgrid_group")->title(), QStringLiteral("SendGrid Configuration (Active)"));
        QCOMPARE(page.get<QGroupBox>("smtp_group")->title(), QStringLiteral("SMTP Configuration"));
        // The stored "use SMTP credentials" (default on) cannot stay with SendGrid.
        QCOMPARE(page.selected("imap_credential_cards"), QStringLiteral("separate_creds"));

        page.click_card("provider_cards", "smtp");
        // The tracking card stays disabled after the switch but for another reason: the tooltip no
        // longer asks for a test, since a test cannot help with SMTP.
        QVERIFY(!page.card("unsubscribe_cards", "sendgrid_tracking")->isEnabled());
        QCOMPARE(tooltip("unsubscribe_cards", "sendgrid_tracking"),
                 QStringLiteral("Requires SendGrid with Subscription Tracking enabled"));
        QVERIFY(page.card("unsubscribe_cards", "mailto")->isEnabled());
        QCOMPARE(page.selected("unsubscribe_cards"), QStringLiteral("mailto"));
        QCOMPARE(page.check("track_opens_check")->toolTip(), QStringLiteral("Requires SendGrid as email provider"));
        QCOMPARE(page.check("track_clicks_check")->toolTip(), QStringLiteral("Requires SendGrid as email provider"));
        // With SMTP these values must be absent. For the optional subscription_tracking(), a known
        // false would not pass.
        QVERIFY(!view->subscription_tracking() && !view->open_tracking() && !view->click_tracking());
        QCOMPARE(page.get<QGroupBox>("smtp_group")->title(), QStringLiteral("SMTP Configuration (Active)"));
        QCOMPARE(page.get<QGroupBox>("sendgrid_group")->title(), QStringLiteral("SendGrid Configuration"));
        // The card is now available but not chosen automatically; the test selects it below.
        QVERIFY(page.card("imap_credential_cards", "smtp_creds")->isEnabled());

        page.check("inbox_scanning_check")->setChecked(true);
        page.click_card("imap_credential_cards", "smtp_creds");
        // imap_use_smtp_mirror follows the selected card: checked for smtp_creds, unchecked for
        // separate_creds.
        QVERIFY(page.check("imap_use_smtp_mirror")->isChecked());
        // isHidden() reports whether the block itself was hidden. isVisible() would also be false
        // whenever a parent is not shown, so it could not tell the two cases apart.
        QVERIFY(page.get<QWidget>("imap_credentials_block")->isHidden());

        // Going back to SendGrid takes away the smtp_creds card while it is selected. The page
        // must move to separate_creds, clear the mirror box and show the credential fields again.
        page.click_card("provider_cards", "sendgrid");
        QCOMPARE(page.selected("imap_credential_cards"), QStringLiteral("separate_creds"));
        QVERIFY(!page.check("imap_use_smtp_mirror")->isChecked());
        QVERIFY(!page.get<QWidget>("imap_credentials_block")->isHidden());
    }

    void unsubscribe_explanation_follows_method() {
        Page page = open_view();
        page.click_card("provider_cards", "smtp");
        QVERIFY(page.text("unsubscribe_explanation").startsWith(QStringLiteral("Recipients click a mailto: link")));
        // Selects the card in code because the tracking card is disabled with SMTP and could not
        // be clicked. The group still has to announce the change, or the explanation would keep
        // its old text.
        view->findChild<CardSelectionGroup*>(QStringLiteral("unsubscribe_cards"))
            ->set_selected(QStringLiteral("sendgrid_tracking"));
        QVERIFY(page.text("unsubscribe_explanation").startsWith(QStringLiteral("SendGrid automatically adds")));
        // The unsubscribe address stays on show with the tracking method too; only the explanation
        // changes.
        QVERIFY(!page.edit("unsubscribe_email_edit")->isHidden());
    }

    void banner_path_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("method"); // "" for none
        QTest::addColumn<bool>("scanning");
        QTest::addColumn<QString>("credentials"); // "" for none
        QTest::addColumn<QStringList>("steps");
        // With scanning off the path ends at the mail request, even though a credential card is
        // selected.
        QTest::newRow("smtp, mail, no scanning")
            << "smtp"
            << "mailto" << false << "smtp_creds" << QStringList{"SMTP", "Email Request"};
        QTest::newRow("smtp, mail, smtp creds")
            << "smtp"
            << "mailto" << true << "smtp_creds" << QStringList{"SMTP", "Email Request", "IMAP (SMTP creds)"};
        QTest::newRow("smtp, mail, separate")
            << "smtp"
            << "mailto" << true << "separate_creds" << QStringList{"SMTP", "Email Request", "IMAP (separate)"};
        // Scanning is on but no credential source is chosen, so the IMAP step still appears,
        // marked as pending.
        QTest::newRow("smtp, mail, no credential card")
            << "smtp"
            << "mailto" << true << "" << QStringList{"SMTP", "Email Request", "IMAP (pending)"};
        // SendGrid tracking needs no mailbox scan, so neither scanning nor the selected credential
        // card adds a third step.
        QTest::newRow("sendgrid tracking ignores scanning")
            << "sendgrid"
            << "sendgrid_tracking" << true << "separate_creds" << QStringList{"SendGrid", "SendGrid Tracking"};
        // Without a method the path stops at the pending step. The IMAP step is left out although
        // scanning is on, since it follows only from the mail request.
        QTest::newRow("no method") << "sendgrid"
                                   << "" << true << "separate_creds"
                                   << QStringList{"SendGrid", "Unsubscribe (pending)"};
    }

    void banner_path() {
        QFETCH(QString, provider);
        QFETCH(QString, method);
        QFETCH(bool, scanning);
        QFETCH(QString, credentials);
        Page page = open_view();
        // The provider goes first because changing it may move the method and credential
        // selections, which would undo values set earlier.
        page.cards("provider_cards")->set_selected(provider);
        page.check("inbox_scanning_check")->setChecked(scanning);
        auto* methods = page.cards("unsubscribe_cards");
        // An empty column stands for no selection and needs clear_selection(), because an empty
        // string is not the id of a card.
        method.isEmpty() ? methods->clear_selection() : methods->set_selected(method);
        auto* sources = page.cards("imap_credential_cards");
        credentials.isEmpty() ? sources->clear_selection() : sources->set_selected(credentials);
        // Clearing a selection emits nothing; a toggle makes the page re-derive.
        page.check("inbox_scanning_check")->setChecked(!scanning);
        // Puts the box back to the row's value. With scanning false, for instance, the box goes to
        // true and then to false, so the page derives its banner twice and ends in the wanted
        // state.
        page.check("inbox_scanning_check")->setChecked(scanning);
        QTEST(page.banner(), "steps");
    }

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
        // With nothing entered the preview shows placeholder values. The reply-to falls back to
        // the placeholder sender address, following the same chain as the row above.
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
        // A line edit signals only when its text changes. In the blank row all fields start empty,
        // so setting "x" first makes the later "" a real change that refreshes the preview.
        page.edit("from_name_edit")->setText(QStringLiteral("x"));
        page.edit("from_name_edit")->setText(name);
        page.edit("from_email_edit")->setText(from);
        page.edit("reply_to_edit")->setText(reply_to);
        QTEST(page.text("header_preview"), "preview");
    }

    // Each show button switches one field between masked and plain text, and its own caption tells
    // what the next click will do.
    void show_buttons_unmask() {
        Page page = open_view();
        QLineEdit* key = page.edit("api_key_edit");
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        page.click("api_key_show_button");
        QCOMPARE(key->echoMode(), QLineEdit::Normal);
        QCOMPARE(page.button("api_key_show_button")->text(), QStringLiteral("Hide"));
        page.click("api_key_show_button");
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        // A second field is checked so that the buttons are known to be wired to their own edits
        // and not just to the API key.
        page.click("smtp_password_show_button");
        QCOMPARE(page.edit("smtp_password_edit")->echoMode(), QLineEdit::Normal);
    }

    // Each row names the button to press and the label that must answer. The Edit supplies the
    // fields that get past the earlier checks, so the message expected is the first one that still
    // applies.
    void local_checks_before_any_connection_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status_label");
        QTest::addColumn<QString>("status");
        // Takes the QString by value and captures a copy, so the action keeps its own text after
        // this function returns.
        const auto key = [](QString value) { return Edit([=](Page& p) { p.edit("api_key_edit")->setText(value); }); };
        QTest::newRow("sendgrid, empty key") << key("") << "sendgrid_test_button"
                                             << "sendgrid_test_status"
                                             << "Enter an API key first";
        // The prefix is right, but 3 + 12 = 15 characters is too short. The message is the same as
        // for a wrong prefix, so a short key must not be mistaken for an accepted one.
        QTest::newRow("sendgrid, 15 characters") << key("SG.123456789012") << "sendgrid_test_button"
                                                 << "sendgrid_test_status"
                                                 << "API key should start with 'SG.'";
        // At 3 + 20 = 23 characters the key is longer than the refused one above, so here the
        // prefix alone causes the message.
        QTest::newRow("sendgrid, wrong prefix") << key("XY.12345678901234567890") << "sendgrid_test_button"
                                                << "sendgrid_test_status"
                                                << "API key should start with 'SG.'";
        // The empty action leaves the fresh page as it is, and its host field is blank.
        QTest::newRow("smtp, no host") << Edit([](Page&) {}) << "smtp_test_button"
                                       << "smtp_test_status"
                                       << "Enter SMTP host first";
        // Valid settings, then the real exchange: here with a port where nothing listens.
        QTest::newRow("smtp, host") << Edit([](Page& p) {
            p.edit("smtp_host_edit")->setText(QStringLiteral(" 127.0.0.1 "));
            p.spin("smtp_port_spin")->setValue(1);
        }) << "smtp_test_button"
                                    << "smtp_test_status"
                                    << "Configuration valid (127.0.0.1:1) - connecting to the server...";
        QTest::newRow("imap, no host") << Edit([](Page&) {}) << "imap_test_button"
                                       << "imap_test_status"
                                       << "Enter IMAP host first";
        // SMTP must be chosen first, since the smtp_creds card is disabled with SendGrid. A user
        // name without a password is still incomplete, and the fresh machine has no stored
        // password to fall back on.
        QTest::newRow("imap, SMTP credentials missing") << Edit([](Page& p) {
            p.click_card("provider_cards", "smtp");
            p.click_card("imap_credential_cards", "smtp_creds");
            p.edit("imap_host_edit")->setText(QStringLiteral("127.0.0.1"));
            p.edit("smtp_username_edit")->setText(QStringLiteral("user"));
        }) << "imap_test_button"
                                                        << "imap_test_status"
                                                        << "Configure SMTP credentials first";
        // The page opens with SendGrid and therefore with separate credentials. The password is
        // given and the user name is not, so one of the two is not enough.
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
        page.click(qPrintable(button));
        // Read straight after the click, before any waiting. In the row with a valid SMTP host
        // this is the interim text, which the outcome replaces later.
        QTEST(page.text(qPrintable(status_label)), "status");
        // No row may start an IMAP test; the IMAP rows must end at their local check.
        QVERIFY(!view->imap_test_running());
        // Only the row with a valid SMTP host goes on to a real connection attempt. The start of
        // its status text separates it from the row without a host, which uses the same button.
        if (button == QLatin1String("smtp_test_button") && page.text("smtp_test_status").startsWith("Configuration")) {
            QVERIFY(log.contains(QStringLiteral("SMTP configuration validated: 127.0.0.1:1")));
            // The outcome arrives later through the event loop, so the label is polled until the
            // connection error replaces the interim status. Waiting here also lets the attempt
            // finish before cleanup() closes the view.
            QTRY_COMPARE(page.text("smtp_test_status"),
                         QStringLiteral("Could not connect to 127.0.0.1:1 — check the SMTP host and port in Settings"));
        }
    }
};

QTEST_MAIN(TestSettingsViewRules)
#include "test_settings_view_rules.moc"
