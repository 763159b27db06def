/*
 * Drives the real main window through creating, editing, deleting and sending campaigns, with
 * modal dialogs answered by handlers that are queued before the click that opens them. A fresh
 * database, credential store and provider are built for each test, and the window is opened by the
 * test itself once its data and settings are in place. Dialogs nest: triggering the menu action
 * runs the editor's handler, and clicking Send Now inside it runs the send dialog's handler before
 * that click returns. Results are then checked on the window, through a separate database session
 * and, for the full send, in the mail the SMTP peer received.
 */
#include "repositories/CampaignRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "services/sending/EmailProvider.h"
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
#include "ui/campaigns/TemplateGalleryWidget.h"
#include "ui/campaigns/TokenEditorWidget.h"
#include "ui/campaigns/send/SendCampaignDialog.h"
#include "ui/campaigns/send/SendConfirmationPage.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

using namespace brevlon;
using test::TestPeers;

namespace {

// The decoded HTML part and the subject of a message the SMTP peer received.
QString html_part(const QByteArray& raw) {
    const qsizetype type = raw.indexOf("Content-Type: text/html");
    if (type < 0)
        return {};
    // The blank line after the part's headers marks the start of its body, and the 4 skips
    // "\r\n\r\n" itself.
    const qsizetype body = raw.indexOf("\r\n\r\n", type) + 4;
    // The next MIME boundary starts with "--" on a new line. Base64 has no '-' in its alphabet, so
    // the encoded body cannot end the search early.
    const qsizetype end = raw.indexOf("\r\n--", body);
    return QString::fromUtf8(QByteArray::fromBase64(raw.mid(body, end - body).replace("\r\n", "")));
}

QString subject_of(const QByteArray& raw) {
    // 11 is the length of "\r\nSubject: ", so start lands on the first character of the value.
    const qsizetype start = raw.indexOf("\r\nSubject: ") + 11;
    const QByteArray value = raw.mid(start, raw.indexOf("\r\n", start) - start);
    // An encoded word such as "=?UTF-8?B?SGk=?=" splits into "=", "UTF-8", "B", "SGk=" and "=":
    // part 2 is the encoding and part 3 the payload, here "Hi". Only the first encoded word on the
    // first header line is decoded, which serves a check on how the subject begins.
    const QList<QByteArray> parts = value.split('?');
    if (value.startsWith("=?") && parts.size() >= 5 && parts.at(2).toUpper() == "B")
        return QString::fromUtf8(QByteArray::fromBase64(parts.at(3)));
    return QString::fromUtf8(value);
}

} // namespace

// The campaign road through the running main window: its menu opens the
// editor, the editor's Send Now opens the send dialog, and the campaign page
// follows what happened.
class TestMainWindowCampaigns : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db_;
    std::unique_ptr<CredentialStore> credentials_;
    std::shared_ptr<EmailProvider> provider_;
    std::unique_ptr<MainWindow> window_;
    TestPeers peers_ = TestPeers::from_env();

    // Kept out of init() so that a test can store subscribers and settings before the window
    // exists. The provider is handed over before the window is shown.
    void open_window() {
        window_ = std::make_unique<MainWindow>();
        window_->set_email_provider(provider_);
        window_->show();
    }

    // Finds the menu by its exact text, mnemonic ampersand included, and takes its first entry.
    // Renaming the menu or putting another action first breaks the tests that start here.
    QAction* new_campaign_action() const {
        for (QAction* menu : window_->menuBar()->actions())
            if (menu->text() == QLatin1String("&Campaign"))
                return menu->menu()->actions().first();
        return nullptr;
    }

    // Consent is given before the row is created, and the commit makes the row visible to sessions
    // other than this one. The id can be read only after create() has filled it in.
    qint64 consenting_subscriber(const QString& email, const QString& name) {
        Subscriber subscriber(email, name);
        subscriber.give_consent();
        SubscriberRepository(db_->session()).create(subscriber);
        db_->session().commit();
        return *subscriber.id();
    }

    // Fills the classic newsletter in the editor the window opened.
    static void fill_classic(CampaignEditorDialog* editor) {
        QVERIFY(editor->gallery()->select_template_by_name(QStringLiteral("Newsletter - Classic")));
        editor->gallery()->use_button()->click();
        editor->name_edit()->setText(QStringLiteral("June letter"));
        editor->token_editor()->set_field_text(QStringLiteral("featured_title"), QStringLiteral("Garden opens"));
        editor->token_editor()->set_field_text(QStringLiteral("intro_paragraph"), QStringLiteral("Hello neighbours"));
        // Runs after the two explicit fields and must leave them alone, since the preview is then
        // expected to show "Garden opens".
        fill_remaining_fields(*editor->token_editor());
        // The preview shows the typed values and samples for everything else.
        QVERIFY(editor->preview_panel()->shown_html().contains(QStringLiteral("Garden opens")));
        QVERIFY(!editor->preview_panel()->shown_html().contains(QStringLiteral("{{")));
    }

    // Reads through a new session, so it sees what was really committed and not objects held by
    // the shared one. The result is empty when no campaign has that name.
    std::optional<Campaign> stored(const QString& name) {
        auto session = db_->new_session();
        return CampaignRepository(*session).find_by_name(name);
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }
    void init() {
        // Settings outlive a single test, so the SMTP values written by the sending test are wiped
        // here before the sender address is set again.
        test::TestSettings::clear();
        db_ = std::make_unique<test::TestDatabase>();
        credentials_ = std::make_unique<CredentialStore>(nullptr); // memory only
        provider_ = std::make_shared<EmailProvider>(get_settings_manager(), *credentials_);
        get_settings_manager().set_sender_email(QStringLiteral("news@example.org"));
    }
    void cleanup() {
        // Releases in the reverse order of use: the window holds the provider, and the provider
        // was built on the credential store.
        window_.reset();
        provider_.reset();
        credentials_.reset();
        db_.reset();
    }

    void unconfigured_provider_still_saves_and_the_send_dialog_refuses() {
        consenting_subscriber(QStringLiteral("ann@example.org"), QStringLiteral("Ann Lee"));
        open_window();
        // Starts as false so that the test also fails if the send dialog's handler never runs.
        bool refused = false;
        ModalAnswers answers;
        // Handlers are used in the order they were added: the editor opens first, then the send
        // dialog from within its click.
        answers.add_handler([](QDialog* dialog) {
            auto* editor = qobject_cast<CampaignEditorDialog*>(dialog);
            QVERIFY(editor);
            fill_classic(editor);
            editor->send_button()->click();
            // The send dialog has come and gone; the editor stays open after a send that did not happen.
            QVERIFY(editor->isVisible());
            editor->reject();
        });
        answers.add_handler([&refused](QDialog* dialog) {
            auto* send = qobject_cast<SendCampaignDialog*>(dialog);
            QVERIFY(send);
            QCOMPARE(send->campaign().name(), QStringLiteral("June letter"));
            refused = !send->confirmation_page()->send_button()->isEnabled();
            send->reject();
        });
        new_campaign_action()->trigger();
        QCOMPARE(answers.dialogs_seen, 2);
        QVERIFY(refused);
        const std::optional<Campaign> campaign = stored(QStringLiteral("June letter"));
        QVERIFY(campaign);
        QCOMPARE(campaign->status(), QStringLiteral("draft"));
        // The page shows what the editor stored, though the editor was cancelled afterwards.
        QCOMPARE(window_->campaign_view()->model()->rowCount(), 1);
    }

    void page_actions_reach_the_window() {
        open_window();
        {
            ModalAnswers answers;
            window_->edit_campaign(4242);
            QCOMPARE(answers.titles, QStringList{"Campaign Not Found"});
            QCOMPARE(answers.texts, QStringList{"Could not find campaign with ID 4242."});
        }
        {
            ModalAnswers answers;
            window_->send_campaign(4242);
            QCOMPARE(answers.titles, QStringList{"Campaign Not Found"});
            // The message box shows up in titles but not in dialogs_seen, which counts the dialogs
            // passed to handlers.
            QCOMPARE(answers.dialogs_seen, 0);
        }

        Campaign campaign(QStringLiteral("Old"), QStringLiteral("Hello"), QStringLiteral("<p>Hi</p>"));
        CampaignRepository(db_->session()).create(campaign);
        db_->session().commit();
        // The row was inserted behind the window's back, so the list must reload before row 0 can
        // be selected.
        window_->campaign_view()->refresh();
        window_->campaign_view()->table()->selectRow(0);
        {
            ModalAnswers answers({}, [](QDialog* dialog) {
                auto* editor = qobject_cast<CampaignEditorDialog*>(dialog);
                QVERIFY(editor);
                QCOMPARE(editor->name_edit()->text(), QStringLiteral("Old"));
                editor->name_edit()->setText(QStringLiteral("Renamed"));
                editor->save_button()->click();
            });
            window_->campaign_view()->edit_button()->click();
            QCOMPARE(answers.titles, QStringList{"Draft Saved"});
        }
        QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Campaign updated successfully"));
        // No refresh is called here, so the new name proves that the window reloaded the list
        // after the edit.
        QCOMPARE(window_->campaign_view()->model()->get_campaign(0)->name, QStringLiteral("Renamed"));

        window_->campaign_view()->table()->selectRow(0);
        {
            // The queued Yes answers the delete confirmation.
            ModalAnswers answers({QMessageBox::Yes});
            window_->campaign_view()->delete_button()->click();
        }
        QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Campaign deleted"));
        QVERIFY(!stored(QStringLiteral("Renamed")));
    }

    // Create from "Newsletter - Classic", fill, preview and send it through
    // the local SMTP peer with the provider the settings describe.
    void create_fill_preview_and_send() {
        BREVLON_REQUIRE_TEST_PEERS(peers_);
        SettingsManager& settings = get_settings_manager();
        settings.set_email_provider(QStringLiteral("smtp"));
        settings.set_value(SettingsManager::KEY_SMTP_HOST, QStringLiteral("127.0.0.1"));
        settings.set_value(SettingsManager::KEY_SMTP_PORT, peers_.smtp_starttls_port);
        settings.set_value(SettingsManager::KEY_SMTP_USERNAME, peers_.smtp_user);
        settings.set_organization_name(QStringLiteral("Harbor Food Bank"));
        settings.set_organization_address(QStringLiteral("1 Pier Road\nPort Town"));
        QVERIFY(credentials_->store(CredentialType::SMTP_PASSWORD, peers_.smtp_password).success);
        EndpointOverrides endpoints;
        endpoints.ca_file = peers_.ca_path;
        provider_->set_endpoint_overrides(endpoints);
        // An address unique to this run keeps mail from other runs out of the count below.
        const QString address = TestPeers::unique_address(QStringLiteral("mainwindow"));
        consenting_subscriber(address, QStringLiteral("Zoë Smith"));
        // One second of slack allows for coarser mail timestamps: started at 12:00:05.4, the limit
        // is 12:00:04.4, so a mail stamped 12:00:05 still counts.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);

        open_window();
        bool sent = false;
        ModalAnswers answers({QMessageBox::Yes});
        answers.add_handler([](QDialog* dialog) {
            auto* editor = qobject_cast<CampaignEditorDialog*>(dialog);
            QVERIFY(editor);
            fill_classic(editor);
            // Unlike in the refused send, nothing closes the editor here. It has to close by
            // itself after a successful send, or trigger() below would not return.
            editor->send_button()->click();
        });
        answers.add_handler([&sent](QDialog* dialog) {
            auto* send = qobject_cast<SendCampaignDialog*>(dialog);
            QVERIFY(send);
            send->start_send();
            // Keeps the event loop running while the send proceeds, for at most 20 seconds, until
            // the result page appears.
            QTRY_COMPARE_WITH_TIMEOUT(send->pages()->currentIndex(), SendCampaignDialog::PAGE_RESULT, 20000);
            // One is the exact count expected, as a single consenting subscriber was stored.
            sent = send->result() && send->result()->sent == 1;
            send->accept();
        });
        new_campaign_action()->trigger();
        QVERIFY(sent);
        QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Campaign saved successfully"));
        QCOMPARE(window_->current_view(), MainWindow::VIEW_CAMPAIGNS);
        QCOMPARE(stored(QStringLiteral("June letter"))->status(), QStringLiteral("sent"));

        const QList<test::SpooledMail> mails = peers_.smtp_messages(since, address);
        QCOMPARE(mails.size(), 1);
        QVERIFY(subject_of(mails.first().raw).startsWith(QStringLiteral("Harbor Food Bank Newsletter - ")));
        const QString html = html_part(mails.first().raw);
        QVERIFY2(html.contains(QStringLiteral("Garden opens")), qPrintable(html.left(2000)));
        // The non-ASCII name checks that personalisation and the UTF-8 and base64 steps keep "ë"
        // intact.
        QVERIFY(html.contains(QStringLiteral("Zoë")));
        // The line break in the stored address must arrive as an HTML break.
        QVERIFY(html.contains(QStringLiteral("1 Pier Road<br>Port Town")));
        QVERIFY2(!html.contains(QStringLiteral("{{")),
                 qPrintable(html.mid(html.indexOf(QStringLiteral("{{")) - 200, 400)));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include follows because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowCampaigns)
#include "test_main_window_campaigns.moc"
