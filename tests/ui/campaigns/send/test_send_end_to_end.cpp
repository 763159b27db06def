/*
 * Runs a MainWindow through a single long test and then checks what arrived at the mail server.
 * The helper for the Settings page runs first, because the sender name, sender address and
 * organisation it saves are what the dialogs and the received mails are compared with. Triggering
 * the new-campaign action then does the rest: handlers registered beforehand on ModalAnswers take
 * the dialogs in the order they open, namely editor, template preview and send dialog. The
 * handlers pass their findings out through locals captured by reference, which are checked after
 * the action returns.
 */
#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/SettingsManager.h"
#include "services/sending/EmailProvider.h"
#include "support/MailText.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"
#include "ui/MainWindow.h"
#include "ui/ModalAnswers.h"
#include "ui/campaigns/CampaignEditorDialog.h"
#include "ui/campaigns/CampaignListView.h"
#include "ui/campaigns/CampaignTableModel.h"
#include "ui/campaigns/ContentFill.h"
#include "ui/campaigns/EmailPreviewPanel.h"
#include "ui/campaigns/TemplateCard.h"
#include "ui/campaigns/TemplateGalleryWidget.h"
#include "ui/campaigns/TemplatePreviewDialog.h"
#include "ui/campaigns/TokenEditorWidget.h"
#include "ui/campaigns/send/SendCampaignDialog.h"
#include "ui/campaigns/send/SendConfirmationPage.h"
#include "ui/campaigns/send/SendProgressPage.h"
#include "ui/campaigns/send/SendResultPage.h"
#include "ui/common/CardSelectionGroup.h"
#include "ui/common/ProviderCard.h"
#include "ui/settings/SettingsView.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

using namespace brevlon;
using test::TestPeers;

// What a user does in the running window: SMTP chosen and configured on the
// Settings page, a campaign made from "Newsletter - Classic" with its tokens
// filled and previewed, sent from the editor while the progress and result
// pages show, and read back from the local SMTP peer.
class TestSendEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    // Declared after db_, so default destruction, which goes in reverse order, also takes the
    // window down before the database.
    std::unique_ptr<MainWindow> window_;
    // Read while the test object is being constructed, before initTestCase() changes the
    // environment.
    TestPeers peers_ = TestPeers::from_env();

    // Finds a widget at any depth below parent by type and object name. A missing one aborts the
    // whole program through qFatal, so callers can use the result without a null check.
    template <class T> T* child(QWidget* parent, const char* name) {
        T* widget = parent->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget named %s", name);
        return widget;
    }

    // Works through the page's own widgets and its Save button. Several values come back later:
    // the sender is expected in the editor and on the confirmation page, the organisation name in
    // the subject, and the address in the mail body.
    void configure_smtp_on_the_settings_page() {
        window_->actions().views[MainWindow::VIEW_SETTINGS]->trigger();
        QCOMPARE(window_->current_view(), MainWindow::VIEW_SETTINGS);
        auto* page = qobject_cast<SettingsView*>(window_->views()->currentWidget());
        QVERIFY(page);
        QTest::mouseClick(child<CardSelectionGroup>(page, "provider_cards")->get_card(QStringLiteral("smtp")),
                          Qt::LeftButton);
        child<QLineEdit>(page, "smtp_host_edit")->setText(QStringLiteral("127.0.0.1"));
        child<QSpinBox>(page, "smtp_port_spin")->setValue(peers_.smtp_starttls_port);
        child<QCheckBox>(page, "smtp_tls_check")->setChecked(true);
        child<QLineEdit>(page, "smtp_username_edit")->setText(peers_.smtp_user);
        child<QLineEdit>(page, "smtp_password_edit")->setText(peers_.smtp_password);
        child<QLineEdit>(page, "org_name_edit")->setText(QStringLiteral("Harbor Food Bank"));
        // Two lines on purpose: the received HTML is later expected to hold them as "1 Pier
        // Road<br>Port Town".
        child<QPlainTextEdit>(page, "org_address_edit")->setPlainText(QStringLiteral("1 Pier Road\nPort Town"));
        child<QLineEdit>(page, "from_name_edit")->setText(QStringLiteral("Harbor News"));
        child<QLineEdit>(page, "from_email_edit")->setText(QStringLiteral("news@example.org"));
        // No answers are prepared, and the empty title list after the click shows that saving
        // raised no message box.
        ModalAnswers answers;
        QTest::mouseClick(child<QPushButton>(page, "save_button"), Qt::LeftButton);
        QCOMPARE(answers.titles, QStringList());
        QCOMPARE(child<QLabel>(page, "save_status")->text(), QStringLiteral("Settings saved"));
        // Saving starts a new provider over the new settings. The application
        // trusts the system's CAs; the peer's certificate comes from the test CA.
        QVERIFY(get_email_provider()->is_configured());
        EndpointOverrides endpoints;
        endpoints.ca_file = peers_.ca_path;
        get_email_provider()->set_endpoint_overrides(endpoints);
    }

    // Stores a subscriber who has given consent, and commits so that the row is in the database
    // before the window is built. The id can be dereferenced because create() fills it in on s.
    qint64 subscriber(const QString& email, const QString& name) {
        Subscriber s(email, name);
        s.give_consent();
        SubscriberRepository(db_->session()).create(s);
        db_->session().commit();
        return *s.id();
    }

  private slots:
    void initTestCase() {
        test::TestSettings::install();
        // The page stores the password in the process's credential store:
        // never the user's own keyring, only the one a test run provides.
        if (qgetenv("BREVLON_TEST_KEYRING") != "1") {
            // Both variables have to go: with the address unset, D-Bus clients can still find the
            // session bus through the "bus" socket in XDG_RUNTIME_DIR.
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            qunsetenv("XDG_RUNTIME_DIR");
        }
    }
    void init() {
        test::TestSettings::clear();
        get_settings_manager().set_setup_complete(true);
        db_ = std::make_unique<test::TestDatabase>();
    }
    void cleanup() {
        // The window goes first, while the database its views were built over still exists.
        window_.reset();
        db_.reset();
    }

    void create_preview_and_send_from_the_running_window() {
        BREVLON_REQUIRE_TEST_PEERS(peers_);
        const QStringList names{QStringLiteral("Zoë Smith"), QStringLiteral("Omar Haddad")};
        QStringList addresses;
        // Fills addresses in step with names, so the same index gives a person's name and address
        // in the checks at the end.
        for (const QString& name : names) {
            addresses << TestPeers::unique_address(QStringLiteral("endtoend"));
            subscriber(addresses.last(), name);
        }
        // A third subscriber, without consent, who must be missing both from the recipient count
        // and from the server's mail.
        const QString without_consent = TestPeers::unique_address(QStringLiteral("endtoend"));
        test::SegmentFixture(db_->session()).subscriber(without_consent, QStringLiteral("No Consent"));
        db_->session().commit();
        // Lower bound for the mail lookups; the second taken off leaves room for small differences
        // between clock readings.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);

        window_ = std::make_unique<MainWindow>();
        window_->show();
        configure_smtp_on_the_settings_page();

        // Starts false, so a preview handler that never ran fails the check just as a bad preview
        // does.
        bool previewed = false;
        bool watched_progress = false;
        QString result_header;
        QString result_sent;
        // The single Yes is for the "Confirm Send" box, the only title expected at the end.
        ModalAnswers answers({QMessageBox::Yes});
        answers.add_handler([&](QDialog* dialog) {
            // A failed check must not leave a dialog waiting for ever.
            const auto closer = qScopeGuard([dialog] {
                // Runs on every way out, including a failed QVERIFY, which returns from this
                // lambda only. A dialog that has already closed is left alone.
                if (dialog->isVisible())
                    dialog->reject();
            });
            auto* editor = qobject_cast<CampaignEditorDialog*>(dialog);
            QVERIFY(editor);
            TemplateCard* classic = nullptr;
            for (TemplateCard* card : editor->gallery()->cards())
                if (card->name() == QLatin1String("Newsletter - Classic"))
                    classic = card;
            QVERIFY(classic);
            // The second handler runs inside this click and sets previewed. Its own "use" click is
            // what makes the template the gallery's selection, checked next.
            classic->preview_button()->click(); // returns once the preview dialog has closed
            QVERIFY(previewed);
            QCOMPARE(editor->gallery()->get_selected_template()->value(QStringLiteral("name")).toString(),
                     QStringLiteral("Newsletter - Classic"));
            editor->gallery()->use_button()->click();
            editor->name_edit()->setText(QStringLiteral("June letter"));
            editor->token_editor()->set_field_text(QStringLiteral("featured_title"), QStringLiteral("Garden opens"));
            editor->token_editor()->set_field_text(QStringLiteral("intro_paragraph"),
                                                   QStringLiteral("Hello neighbours"));
            fill_remaining_fields(*editor->token_editor());
            // The HTML is read straight after the click with no waiting, so the refresh has to be
            // finished when click() returns.
            editor->preview_panel()->refresh_button()->click();
            QVERIFY(editor->preview_panel()->shown_html().contains(QStringLiteral("Garden opens")));
            // Not typed in the editor: the address has to come from the saved settings.
            QCOMPARE(editor->from_email_edit()->text(), QStringLiteral("news@example.org"));
            editor->send_button()->click();
        });
        answers.add_handler([&](QDialog* dialog) {
            const auto closer = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            auto* preview = qobject_cast<TemplatePreviewDialog*>(dialog);
            QVERIFY(preview);
            previewed = preview->rendered_html().contains(QStringLiteral("<html"), Qt::CaseInsensitive);
            preview->use_button()->click();
        });
        answers.add_handler([&](QDialog* dialog) {
            const auto closer = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            auto* send = qobject_cast<SendCampaignDialog*>(dialog);
            QVERIFY(send);
            // Two of the three stored subscribers, since one gave no consent.
            QCOMPARE(send->confirmation_page()->count_label()->text(), QStringLiteral("2 recipients"));
            QCOMPARE(send->confirmation_page()->from_label()->text(), QStringLiteral("Harbor News <news@example.org>"));
            send->confirmation_page()->send_button()->click();
            // Read as soon as the click returns, before events are processed again, because the
            // progress page is only a passing state. The result is kept and checked after the
            // dialogs have closed.
            watched_progress = send->pages()->currentIndex() == SendCampaignDialog::PAGE_PROGRESS &&
                               send->progress_page()->progress_bar()->maximum() == 2;
            // Keeps processing events while it waits, which lets the run advance, for at most 30
            // seconds.
            QTRY_COMPARE_WITH_TIMEOUT(send->pages()->currentIndex(), SendCampaignDialog::PAGE_RESULT, 30000);
            QVERIFY2(send->result()->errors.isEmpty(), qPrintable(send->result()->errors.join(u'\n')));
            QCOMPARE(send->progress_page()->sent_label()->text(), QStringLiteral("Sent: 2"));
            // Copied out now, as the dialog is closed below and the texts are compared only after
            // that.
            result_header = send->result_page()->header_label()->text();
            result_sent = send->result_page()->sent_label()->text();
            send->result_page()->close_button()->click();
        });
        // Returns once the dialogs are done, so the handlers had to be registered before it and
        // the checks below see their final values.
        window_->actions().new_campaign->trigger();

        QCOMPARE(answers.dialogs_seen, 3);
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Confirm Send")});
        QVERIFY(watched_progress);
        QCOMPARE(result_header, QStringLiteral("Send Complete"));
        QCOMPARE(result_sent, QStringLiteral("Successfully sent: 2"));
        // The window was left on the Settings view before the action, so the action itself must
        // have switched it.
        QCOMPARE(window_->current_view(), MainWindow::VIEW_CAMPAIGNS);
        // The database is new for this test, so the campaign just made is expected in the first
        // row.
        const std::optional<CampaignData> row = window_->campaign_view()->model()->get_campaign(0);
        QVERIFY(row);
        QCOMPARE(row->name, QStringLiteral("June letter"));
        QCOMPARE(row->status, QStringLiteral("sent"));

        for (int i = 0; i < names.size(); ++i) {
            const QList<test::SpooledMail> mails = peers_.smtp_messages(since, addresses.at(i));
            QCOMPARE(mails.size(), 1);
            QVERIFY(mails.first().tls);
            QVERIFY(test::MailText::subject(mails.first().raw).startsWith(QStringLiteral("Harbor Food Bank")));
            const QString html = test::MailText::html_part(mails.first().raw);
            QVERIFY2(html.contains(QStringLiteral("Garden opens")), qPrintable(html.left(2000)));
            QVERIFY(html.contains(names.at(i).split(u' ').first()));
            // The other person's first name must be absent. With two names, index 0 looks for
            // names[1] and index 1 wraps round to names[0], so the mail to Zoë may not mention
            // Omar.
            QVERIFY(!html.contains(names.at((i + 1) % names.size()).split(u' ').first()));
            QVERIFY(html.contains(QStringLiteral("1 Pier Road<br>Port Town")));
            QVERIFY(html.contains(QStringLiteral("mailto:news@example.org?subject=Unsubscribe%20Request")));
            // Percent-encoding turns the "@" into "%40", so the address shown as plain text would
            // not satisfy this; it has to appear encoded, as in a link.
            QVERIFY2(html.contains(QString::fromLatin1(QUrl::toPercentEncoding(addresses.at(i)))),
                     qPrintable(html.mid(html.indexOf(QStringLiteral("mailto:")), 400)));
            // Any "{{" left over would be a token that was not replaced; the failure message shows
            // the 40 characters from there on.
            QVERIFY2(!html.contains(QStringLiteral("{{")),
                     qPrintable(html.mid(html.indexOf(QStringLiteral("{{")), 40)));
        }
        // Checked after the result page was reached, so no mail of this run is still on its way.
        QVERIFY(peers_.smtp_messages(since, without_consent).isEmpty());
    }
};

QTEST_MAIN(TestSendEndToEnd)
#include "test_send_end_to_end.moc"
