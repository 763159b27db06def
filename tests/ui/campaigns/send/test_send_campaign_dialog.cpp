/*
 * Drives the send dialog from its summary page to its result page, answering the message boxes by
 * script and checking the widgets, the stored campaign status and the delivery logs. Each test
 * gets a new database and a new recording sender, and the helpers commit what they create before a
 * dialog opens on it. Most runs go through send_and_wait(), which returns once the result page
 * shows. The tests that stop, close or destroy a dialog call start_send() themselves, because they
 * must act while the worker is still busy. The last two tests replace the recorder with the SMTP
 * and web API senders.
 */
#include "models/Campaign.h"
#include "models/Subscriber.h"
#include "repositories/CampaignRepository.h"
#include "repositories/DeliveryLogRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/SettingsManager.h"
#include "services/segmentation/SegmentService.h"
#include "services/sendgrid/SendGridClient.h"
#include "services/sendgrid/SendGridSender.h"
#include "services/sending/SendProgress.h"
#include "services/smtp/SMTPSender.h"
#include "support/MailText.h"
#include "support/RecordingSender.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"
#include "ui/ModalScript.h"
#include "ui/campaigns/send/SendCampaignDialog.h"
#include "ui/campaigns/send/SendConfirmationPage.h"
#include "ui/campaigns/send/SendProgressPage.h"
#include "ui/campaigns/send/SendResultPage.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>
#include <thread>

using namespace brevlon;
using test::TestPeers;

// Qt Test runs the private slots in order of declaration, and each slot ending in _data feeds the
// rows of the test it is named after. The members above the slots are helpers and are not run as
// tests.
class TestSendCampaignDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;
    // Shared with every dialog a test opens, so its recipient list adds up over several runs
    // within one test. The hooks on it (on_send, delay_ms, hold) have to be set before the send
    // starts, as the worker thread uses them.
    std::shared_ptr<test::RecordingSender> sender;
    TestPeers peers = TestPeers::from_env();

    // The session belongs to db and exists only between init() and cleanup(). Dialogs keep working
    // on this session, so they have to be locals of a test, which are gone before cleanup() runs.
    Session& session() { return db->session(); }

    // Returns the campaign with its id filled in by create(), which callers rely on when they
    // write *c.id(). The default body has only recipient tokens and no content field, so a
    // campaign made without arguments passes the dialog's checks once there are subscribers.
    Campaign campaign(const QString& from_email = QStringLiteral("news@example.org"),
                      const QString& body = QStringLiteral("<p>Dear {{first_name}}</p>{{unsubscribe_links}}")) {
        Campaign c(QStringLiteral("Spring"), QStringLiteral("Hello {{first_name}}"), body);
        c.set_from_email(from_email);
        c.set_from_name(QStringLiteral("Friends of the Park"));
        CampaignRepository(session()).create(c);
        session().commit();
        return c;
    }

    QList<qint64> subscribers(int count, const QString& prefix = QStringLiteral("person")) {
        QList<qint64> ids;
        SubscriberRepository repo(session());
        for (int i = 0; i < count; ++i) {
            Subscriber s(QStringLiteral("%1%2@example.org").arg(prefix).arg(i), QStringLiteral("Ann Lee"));
            s.give_consent();
            repo.create(s);
            ids << *s.id();
        }
        session().commit();
        return ids;
    }

    // Builds a new limiter on each call, so a second dialog in the same test starts with a full
    // allowance again, while the sender stays the same. A test that needs a used-up or absent
    // limiter constructs the dialog itself.
    std::unique_ptr<SendCampaignDialog> dialog(const Campaign& c, int sends_left = 1000,
                                               std::optional<qint64> segment = std::nullopt) {
        return std::make_unique<SendCampaignDialog>(session(), c, sender, std::make_shared<RateLimiter>(sends_left),
                                                    segment);
    }

    // Reads the row again instead of asking the test's own Campaign, which is a copy and does not
    // see the status changes a run writes. The campaign must exist, as the result is dereferenced
    // unchecked.
    QString stored_status(qint64 campaign_id) { return CampaignRepository(session()).get_by_id(campaign_id)->status(); }
    // Counts keyed by delivery status, plus "total". Callers read them with value(), which gives 0
    // for a key that is not there.
    QMap<QString, qint64> stats(qint64 campaign_id) {
        return DeliveryLogRepository(session()).get_campaign_stats(campaign_id);
    }

    // Confirms the send and waits for the result page.
    static void send_and_wait(SendCampaignDialog& d) {
        // The script must exist before start_send(), because the confirmation box is modal and
        // blocks until something answers it.
        test::ModalScript answers;
        answers.box(QMessageBox::Yes);
        d.start_send();
        // A failed check returns from this helper only, not from the test that called it, so the
        // test carries on with its next line and may report follow-up failures.
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Confirm Send")});
        // Runs the event loop while it waits, which is what lets the worker's reports reach the
        // dialog. The limit has to cover the slowest run, where another connection keeps the write
        // lock for seven seconds.
        QTRY_COMPARE_WITH_TIMEOUT(d.pages()->currentIndex(), SendCampaignDialog::PAGE_RESULT, 20000);
    }

  private slots:
    void initTestCase() { test::TestSettings::install(); }

    void init() {
        // Comes before the pace is set, as it would wipe that too. It also undoes what earlier
        // tests stored: a row of checks() leaves the provider on SMTP, while
        // refuses_without_configured_service() expects the SendGrid wording.
        test::TestSettings::clear();
        // The saved pace governs every run; the default would make these slow.
        get_settings_manager().set_rate_limit(SettingsManager::MAX_RATE_LIMIT);
        db = std::make_unique<test::TestDatabase>();
        sender = std::make_shared<test::RecordingSender>();
    }
    // Qt Test calls this after a failed test as well, so the next test never starts on an old
    // database.
    void cleanup() { db.reset(); }

    void opens_on_the_summary() {
        Campaign c = campaign(QString());
        // Changed after the campaign was stored, so only this copy lacks the name. The "Unknown"
        // in the sender line below therefore shows that the page is filled from the campaign
        // handed in, not from the database row.
        c.set_from_name(QString());
        subscribers(2);
        SendCampaignDialog d(session(), c, sender, std::make_shared<RateLimiter>(100));
        QCOMPARE(d.windowTitle(), QStringLiteral("Send Campaign: Spring"));
        QCOMPARE(d.pages()->currentIndex(), SendCampaignDialog::PAGE_CONFIRMATION);
        QCOMPARE(d.size(), QSize(700, 550));
        QCOMPARE(d.confirmation_page()->name_label()->text(), QStringLiteral("Spring"));
        // The summary shows the subject with its tokens as typed, since there is no single
        // recipient whose values could fill them.
        QCOMPARE(d.confirmation_page()->subject_label()->text(), QStringLiteral("Hello {{first_name}}"));
        QCOMPARE(d.confirmation_page()->from_label()->text(), QStringLiteral("Unknown <noreply@example.com>"));
    }

    void recipients_data() {
        // The segment column is a mode rather than a name: "none" passes no segment id, "ann"
        // creates the segment, and "deleted" creates and removes it before the dialog opens.
        // Without a usable segment the count is 3 + 2 = 5.
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("detail");
        QTest::newRow("everyone with consent")
            << "none"
            << "5 recipients" << QStringLiteral("All subscribers with active consent will receive this email.");
        QTest::newRow("segment members with consent")
            << "ann"
            << "3 recipients" << QStringLiteral("Subscribers in segment 'Anns' with active consent.");
        QTest::newRow("deleted segment") << "deleted"
                                         << "5 recipients"
                                         << QStringLiteral("All subscribers with active consent (segment not found).");
    }

    // Only subscribers with consent given and a consent date count, also
    // inside a segment.
    void recipients() {
        QFETCH(QString, segment);
        QFETCH(QString, count);
        QFETCH(QString, detail);
        subscribers(3, QStringLiteral("ann"));
        subscribers(2, QStringLiteral("bob"));
        // Both extra addresses contain "ann", so the segment rule matches five people: ann0 to
        // ann2 and these two. The expected count of 3 comes out only if consent is checked on top
        // of membership.
        test::SegmentFixture direct(session());
        direct.subscriber(QStringLiteral("ann-no-consent@example.org"));
        direct.subscriber(QStringLiteral("ann-no-date@example.org"), QString(), QString(), true);
        session().commit();
        std::optional<qint64> segment_id;
        if (segment != QLatin1String("none")) {
            SegmentCreateRequest request;
            request.name = QStringLiteral("Anns");
            request.rules = {{{QStringLiteral("field"), QStringLiteral("email")},
                              {QStringLiteral("operator"), QStringLiteral("contains")},
                              {QStringLiteral("value"), QStringLiteral("ann")}}};
            // The id is kept after the segment is deleted, so the dialog is opened with an id that
            // leads nowhere and has to fall back to all consenting subscribers.
            segment_id = SegmentService(session()).create(request).id();
            if (segment == QLatin1String("deleted"))
                SegmentService(session()).delete_segment(*segment_id);
        }
        auto d = dialog(campaign(), 1000, segment_id);
        QCOMPARE(d->confirmation_page()->count_label()->text(), count);
        QCOMPARE(d->confirmation_page()->detail_label()->text(), detail);
        // The count alone could be right with the wrong people in it, so each chosen id is looked
        // up as well.
        for (const qint64 id : d->recipient_ids())
            QVERIFY(SubscriberRepository(session()).get_by_id(id)->has_consent());
    }

    void count_has_thousands_separators() {
        const Campaign c = campaign();
        subscribers(1250);
        // The allowance is above 1,250, so the daily limit plays no part here.
        auto d = dialog(c, 5000);
        QCOMPARE(d->confirmation_page()->count_label()->text(), QStringLiteral("1,250 recipients"));
        test::ModalScript answers;
        // Declining must leave everything as it was: still on the summary page and still a draft.
        // The separator is checked in the question too, because that text is built apart from the
        // label.
        answers.box(QMessageBox::No);
        d->start_send();
        QCOMPARE(answers.texts.value(0),
                 QStringLiteral("Are you sure you want to send this campaign to 1,250 recipients?\n\n"
                                "This action cannot be undone."));
        QCOMPARE(d->pages()->currentIndex(), SendCampaignDialog::PAGE_CONFIRMATION);
        QCOMPARE(stored_status(*c.id()), QStringLiteral("draft"));
    }

    void checks_data() {
        // "missing" says what the test leaves out, "label" which row must then complain, and
        // "reason" what that row says. In the first row the label is empty and matches no row, so
        // every check has to pass.
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
        QTest::newRow("subject") << "subject"
                                 << "Subject line set"
                                 << "- No subject line defined";
        QTest::newRow("sender address") << "from"
                                        << "Sender email set"
                                        << "- No sender email defined";
        QTest::newRow("body") << "body"
                              << "Email content set"
                              << "- No email content";
        QTest::newRow("content token left in the body") << "content"
                                                        << "Content fields filled"
                                                        << "- Still unfilled: {{headline}}";
        QTest::newRow("recipients") << "recipients"
                                    << "Recipients available"
                                    << "- No subscribers to send to";
        QTest::newRow("service") << "service"
                                 << "Email service configured"
                                 << "- SendGrid not configured";
        QTest::newRow("smtp service") << "smtp service"
                                      << "Email service configured"
                                      << "- SMTP not configured";
    }

    void checks() {
        QFETCH(QString, missing);
        QFETCH(QString, label);
        QFETCH(QString, reason);
        // The content case uses two tokens on purpose: {{headline}} is a field nobody filled and
        // must be reported, while {{first_name}} is filled for each recipient and must not appear
        // in the reason.
        Campaign c =
            campaign(missing == QLatin1String("from") ? QString() : QStringLiteral("news@example.org"),
                     missing == QLatin1String("body")      ? QString()
                     : missing == QLatin1String("content") ? QStringLiteral("<p>{{headline}} {{first_name}}</p>")
                                                           : QStringLiteral("<p>Hi</p>"));
        if (missing == QLatin1String("subject")) {
            // Stored records skip the checks of a new one; an old row may lack a subject.
            session().execute(QStringLiteral("UPDATE campaigns SET subject = '' WHERE id = ?"), {*c.id()});
            session().commit();
            // Loaded again because c still holds the old subject, and the dialog works from the
            // object it is given.
            c = *CampaignRepository(session()).get_by_id(*c.id());
        }
        if (missing != QLatin1String("recipients"))
            subscribers(2);
        if (missing == QLatin1String("smtp service"))
            get_settings_manager().set_email_provider(QStringLiteral("smtp"));
        // Matches both "service" and "smtp service": either way there is no sender, and the
        // provider setting stored above decides which name the reason uses.
        SendCampaignDialog d(session(), c, missing.endsWith(QLatin1String("service")) ? nullptr : sender,
                             std::make_shared<RateLimiter>(100));

        const QList<QPair<QString, QString>> rows = d.confirmation_page()->check_texts();
        // Six rows as long as no organisation token is used;
        // organisation_tokens_need_their_settings() covers the seventh.
        QCOMPARE(rows.size(), 6);
        // Exactly the row under test may carry a reason. Checking the other five as well catches
        // one missing item that sets off a second check.
        for (const auto& [row_label, row_reason] : rows)
            QCOMPARE(row_reason, row_label == label ? reason : QString());
        QCOMPARE(d.confirmation_page()->send_button()->isEnabled(), missing.isEmpty());
        if (missing == QLatin1String("subject"))
            QCOMPARE(d.confirmation_page()->subject_label()->text(), QStringLiteral("(No subject)"));
    }

    // An organisation token whose setting is empty would reach every
    // recipient as written.
    void organisation_tokens_need_their_settings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("reason");
        // Shared ending of the reasons. When both settings are empty they are joined in one
        // sentence with "are", not listed as two reasons.
        const QString where = QStringLiteral(" in Settings → Sender Info");
        QTest::newRow("name in the body, empty") << ""
                                                 << "1 Road"
                                                 << "Hello"
                                                 << "<p>{{organization_name}}</p>"
                                                 << "- Organization Name is empty" + where;
        QTest::newRow("both in the body, both empty")
            << ""
            << ""
            << "Hello"
            << "<p>{{organization_name}}<br>{{organization_address}}</p>"
            << "- Organization Name and Organization Address are empty" + where;
        QTest::newRow("name in the subject, empty") << ""
                                                    << "1 Road"
                                                    << "News from {{organization_name}}"
                                                    << "<p>Hi</p>"
                                                    << "- Organization Name is empty" + where;
        QTest::newRow("whitespace only counts as empty") << "Park"
                                                         << "  \n "
                                                         << "Hello"
                                                         << "<p>{{organization_address}}</p>"
                                                         << "- Organization Address is empty" + where;
        QTest::newRow("both set") << "Park"
                                  << "1 Road"
                                  << "News from {{organization_name}}"
                                  << "<p>{{organization_address}}</p>"
                                  << "";
    }

    void organisation_tokens_need_their_settings() {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, reason);
        // Both settings must be stored before the dialog is constructed, because the check rows
        // are read straight afterwards with nothing to refresh them.
        get_settings_manager().set_organization_name(name);
        get_settings_manager().set_organization_address(address);
        // Built by hand because campaign() has a fixed subject. The sender's name stays unset, and
        // the "both set" row still expects an enabled button, so only the address is required for
        // sending.
        Campaign c(QStringLiteral("Spring"), subject, body);
        c.set_from_email(QStringLiteral("news@example.org"));
        CampaignRepository(session()).create(c);
        session().commit();
        subscribers(1);
        SendCampaignDialog d(session(), c, sender, std::make_shared<RateLimiter>(100));
        const QList<QPair<QString, QString>> rows = d.confirmation_page()->check_texts();
        // A token in the subject or the body adds a seventh row at the end, and it stays there
        // with an empty reason when the settings are filled.
        QCOMPARE(rows.size(), 7);
        QCOMPARE(rows.last().first, QStringLiteral("Organization details set"));
        QCOMPARE(rows.last().second, reason);
        QCOMPARE(d.confirmation_page()->send_button()->isEnabled(), reason.isEmpty());
    }

    void daily_limit_warning_data() {
        // The warning appears only when fewer sends are left than there are recipients: 30 for 80
        // warns, 80 for 80 does not. In the last row the 0 is not used, because with_limiter is
        // false and the dialog gets no limiter.
        QTest::addColumn<int>("sends_left");
        QTest::addColumn<bool>("with_limiter");
        QTest::addColumn<QString>("warning");
        QTest::newRow("fewer sends left than recipients")
            << 30 << true
            << "Warning: You have 30 sends remaining in your daily limit. Only the first 30 emails will be sent today.";
        QTest::newRow("exactly enough") << 80 << true << "";
        QTest::newRow("no rate limiter") << 0 << false << "";
    }

    void daily_limit_warning() {
        QFETCH(int, sends_left);
        QFETCH(bool, with_limiter);
        QFETCH(QString, warning);
        const Campaign c = campaign();
        subscribers(80);
        SendCampaignDialog d(session(), c, sender, with_limiter ? std::make_shared<RateLimiter>(sends_left) : nullptr);
        // isHidden() rather than isVisible(): the dialog is never shown here, so isVisible() would
        // be false for every widget in it.
        QCOMPARE(d.confirmation_page()->limit_warning_label()->isHidden(), warning.isEmpty());
        if (!warning.isEmpty())
            QCOMPARE(d.confirmation_page()->limit_warning_label()->text(), warning);
    }

    // Without a configured provider nothing is marked sending and no worker starts.
    void refuses_without_configured_service_data() {
        QTest::addColumn<bool>("with_sender");
        QTest::newRow("no sender, no limiter") << false;
        QTest::newRow("sender without limiter") << true;
    }

    void refuses_without_configured_service() {
        QFETCH(bool, with_sender);
        const Campaign c = campaign();
        subscribers(2);
        // The limiter is null in both rows, so the second row shows that a sender alone does not
        // count as configured.
        SendCampaignDialog d(session(), c, with_sender ? sender : nullptr, nullptr);
        QSignalSpy completed(&d, &SendCampaignDialog::send_completed);
        test::ModalScript answers;
        // Two answers, because the user is asked to confirm first and the configuration is checked
        // only after a Yes.
        answers.box(QMessageBox::Yes).box(QMessageBox::Ok);
        d.start_send();
        QCOMPARE(answers.titles, (QStringList{QStringLiteral("Confirm Send"), QStringLiteral("Configuration Error")}));
        QCOMPARE(answers.texts.last(),
                 QStringLiteral("Email service is not configured. Please configure SendGrid in Settings."));
        QVERIFY(!d.is_sending());
        QCOMPARE(d.pages()->currentIndex(), SendCampaignDialog::PAGE_CONFIRMATION);
        QCOMPARE(stored_status(*c.id()), QStringLiteral("draft"));
        // A total of 0 shows that the refusal came before any delivery was queued for the two
        // subscribers.
        QCOMPARE(stats(*c.id()).value("total"), 0);
        QCOMPARE(completed.size(), 0);
    }

    void a_campaign_that_cannot_be_sent_again_stays_put() {
        Campaign c = campaign();
        subscribers(2);
        // The campaign is taken through sending to sent, since the status has to follow the
        // allowed transitions. It is then loaded again so that the dialog opens on the finished
        // campaign.
        CampaignRepository(session()).start_sending(*c.id());
        CampaignRepository(session()).mark_complete(*c.id());
        session().commit();
        c = *CampaignRepository(session()).get_by_id(*c.id());
        auto d = dialog(c);
        test::ModalScript answers;
        answers.box(QMessageBox::Yes).box(QMessageBox::Ok);
        d->start_send();
        // value(1) is the second box, after the confirmation. It gives an empty string if that box
        // never came, so the test fails here instead of reading past the list.
        QCOMPARE(answers.titles.value(1), QStringLiteral("Cannot Send Campaign"));
        QVERIFY(answers.texts.value(1).startsWith(QStringLiteral("Cannot transition from sent to sending")));
        QVERIFY(!d->is_sending());
        QCOMPARE(stored_status(*c.id()), QStringLiteral("sent"));
        QVERIFY(sender->recipients().isEmpty());
    }

    void send_outcomes_data() {
        // One delivery is enough for the status "sent", and only a run that delivers nothing is
        // "failed". "last_errors" is the end of the error list: 25 refusals show refused0 to
        // refused19 and then one line for the other 25 - 20 = 5.
        QTest::addColumn<int>("delivered");
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QStringList>("last_errors");
        QTest::newRow("all sent") << 3 << 0 << "sent"
                                  << "Send Complete" << true << QStringList();
        QTest::newRow("some failed") << 2 << 1 << "sent"
                                     << "Send Completed with Errors" << false
                                     << QStringList{"refused0@example.org: Recipient refused: refused0@example.org"};
        QTest::newRow("all failed") << 0 << 25 << "failed"
                                    << "Send Completed with Errors" << false
                                    << QStringList{"refused19@example.org: Recipient refused: refused19@example.org",
                                                   "... and 5 more errors"};
    }

    // The whole run on the worker thread: progress, log, campaign status,
    // result page and the completion signal.
    void send_outcomes() {
        QFETCH(int, delivered);
        QFETCH(int, refused);
        QFETCH(QString, status);
        QFETCH(QString, header);
        QFETCH(bool, success);
        QFETCH(QStringList, last_errors);
        const Campaign c = campaign();
        subscribers(delivered);
        // The address prefix makes the recording sender refuse these recipients; nothing else sets
        // them apart from the delivered ones.
        subscribers(refused, QStringLiteral("refused"));
        auto d = dialog(c);
        QSignalSpy completed(d.get(), &SendCampaignDialog::send_completed);
        send_and_wait(*d);

        QCOMPARE(stored_status(*c.id()), status);
        // A send date is stored only for a campaign that ended as sent, so a failed one must have
        // none.
        QCOMPARE(CampaignRepository(session()).get_by_id(*c.id())->sent_at().has_value(), status == "sent");
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.first().at(0).value<qint64>(), *c.id());
        QCOMPARE(completed.first().at(1).toBool(), success);
        QVERIFY(!d->is_sending());

        const int total = delivered + refused;
        SendProgressPage* progress = d->progress_page();
        QCOMPARE(progress->progress_bar()->maximum(), total);
        QCOMPARE(progress->progress_bar()->value(), total);
        QCOMPARE(progress->sent_label()->text(), QStringLiteral("Sent: %1").arg(delivered));
        QCOMPARE(progress->failed_label()->text(), QStringLiteral("Failed: %1").arg(refused));
        QCOMPARE(progress->remaining_label()->text(), QStringLiteral("Remaining: 0"));
        const QStringList log = progress->activity_log()->toPlainText().split(u'\n');
        // Three opening lines and one batch line with the totals of the whole run. This holds as
        // long as all recipients fit into a single batch, so larger rows would need other
        // expectations.
        QCOMPARE(log.mid(0, 4),
                 (QStringList{QStringLiteral("Starting send for campaign: Spring"),
                              QStringLiteral("Recipients: %1").arg(total), QString(40, u'-'),
                              QStringLiteral("Batch processed: %1 sent, %2 failed").arg(delivered).arg(refused)}));
        QCOMPARE(log.size(), 4 + std::min(refused, 5)); // the batch's last five errors at most

        SendResultPage* result = d->result_page();
        QCOMPARE(result->header_label()->text(), header);
        QCOMPARE(result->sent_label()->text(), QStringLiteral("Successfully sent: %1").arg(delivered));
        QCOMPARE(result->failed_label()->text(), QStringLiteral("Failed: %1").arg(refused));
        QCOMPARE(result->retried_label()->text(), QStringLiteral("Retried successfully: 0"));
        QCOMPARE(result->errors_group()->isHidden(), last_errors.isEmpty());
        const QStringList lines = result->error_lines();
        // The result page lists up to 20 errors and adds one summary line when there are more: 0
        // refusals give 0 lines, 1 gives 1, and 25 give 20 + 1 = 21.
        QCOMPARE(lines.size(), std::min(refused, 20) + (refused > 20 ? 1 : 0));
        // Compares only the end of the list. With 21 lines and two expected ones, mid(19) yields
        // refused19 and the summary line.
        QCOMPARE(lines.mid(lines.size() - last_errors.size()), last_errors);

        QSignalSpy accepted(d.get(), &QDialog::accepted);
        result->close_button()->click();
        QCOMPARE(accepted.size(), 1);
    }

    // 30 sends left and 80 recipients: 30 go out, the result names the limit,
    // 50 stay queued and the campaign stays open for Retry Send.
    void daily_limit_during_the_send() {
        const Campaign c = campaign();
        subscribers(80);
        auto d = dialog(c, 30);
        send_and_wait(*d);
        QCOMPARE(d->result()->sent, 30);
        // The two limit notices come last on the page, so the check counts back from the end of
        // the list.
        QCOMPARE(d->result_page()->error_lines().mid(d->result_page()->error_lines().size() - 2),
                 (QStringList{QStringLiteral("Daily rate limit reached. 50 emails remaining."),
                              QStringLiteral("50 emails remain queued. Use Retry Send to send them.")}));
        QCOMPARE(stats(*c.id()).value("queued"), 50);
        // Failed although 30 mails went out. Refused recipients alone would leave the campaign
        // sent, as send_outcomes() shows, but 50 queued deliveries are still owed and the status
        // has to allow another send.
        QCOMPARE(stored_status(*c.id()), QStringLiteral("failed"));
        QCOMPARE(sender->recipients().size(), 30);
    }

    // No sends left today: nothing goes out, and the page says so instead of
    // reporting a completed send.
    void nothing_sent_is_not_complete() {
        const Campaign c = campaign();
        subscribers(5);
        auto limiter = std::make_shared<RateLimiter>(1);
        // Uses up the single send the limiter allows, so the run starts with nothing left.
        // dialog() cannot be used for this, because it creates its limiter itself.
        limiter->record_send();
        auto d = std::make_unique<SendCampaignDialog>(session(), c, sender, limiter);
        QSignalSpy completed(d.get(), &SendCampaignDialog::send_completed);
        send_and_wait(*d);
        QCOMPARE(d->result()->sent, 0);
        // A different header from the row in send_outcomes() where all 25 were refused: there
        // every recipient was tried, here nobody was.
        QCOMPARE(d->result_page()->header_label()->text(), QStringLiteral("Send Failed"));
        QCOMPARE(d->result_page()->error_lines(),
                 (QStringList{QStringLiteral("Daily rate limit reached. 5 emails remaining."),
                              QStringLiteral("5 emails remain queued. Use Retry Send to send them.")}));
        QCOMPARE(stored_status(*c.id()), QStringLiteral("failed"));
        QCOMPARE(completed.first().at(1).toBool(), false);
        QVERIFY(sender->recipients().isEmpty());
    }

    // A failure of the run itself: the campaign fails and the result page
    // shows that one error.
    void run_failure_shows_the_error_form() {
        const Campaign c = campaign();
        subscribers(2);
        // The table goes before the dialog opens, which still works for a draft, and the run fails
        // at the first use of the logs. stats() cannot be called in this test, as it reads the
        // same table.
        session().execute(QStringLiteral("DROP TABLE delivery_logs"));
        session().commit();
        auto d = dialog(c);
        QSignalSpy completed(d.get(), &SendCampaignDialog::send_completed);
        send_and_wait(*d);
        QCOMPARE(stored_status(*c.id()), QStringLiteral("failed"));
        QCOMPARE(d->result_page()->header_label()->text(), QStringLiteral("Send Failed"));
        QCOMPARE(d->result_page()->error_lines().size(), 1);
        QVERIFY(d->result_page()->error_lines().first().contains(QStringLiteral("delivery_logs")));
        QCOMPARE(completed.first().at(1).toBool(), false);
    }

    // A database failure mid-send (another program holding the write lock
    // past the busy time-out) ends the run; the result page still says what
    // went out, read from the delivery logs, and the rest stays owed. The
    // message handed over as the failure struck has no recorded answer: it
    // reads as unknown, never as queued (which Retry Send would mail again).
    void database_failure_mid_send_reports_what_went_out() {
        const Campaign c = campaign();
        subscribers(6);
        std::thread holder;
        // Runs on the worker thread, inside the delivery. The message at hand is already in
        // recipients(), so a size of 4 means the fourth is being sent with three behind it. The
        // joinable() test makes sure that the lock is taken only once.
        sender->on_send = [&](const EmailMessage&) {
            if (sender->recipients().size() != 4 || holder.joinable())
                return;
            // Holds the delivery until the other connection really has the lock. Without this wait
            // the worker could record its fourth answer first, and the counts below would differ
            // from run to run.
            std::promise<void> locked;
            // The lock needs a connection of its own, since the session would not be blocked by
            // itself. The path is copied into the thread as UTF-8, the encoding sqlite3_open()
            // expects.
            holder = std::thread([path = db->path().toUtf8(), &locked] {
                sqlite3* other = nullptr;
                sqlite3_open(path.constData(), &other);
                // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first
                // write, and none is made here.
                sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                locked.set_value();
                // Has to stay longer than the session's busy time-out, or the write would succeed
                // after a wait and nothing would fail. It also has to stay well below the 20
                // seconds send_and_wait() allows.
                std::this_thread::sleep_for(std::chrono::seconds(7));
                sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_close(other);
            });
            locked.get_future().wait();
        };
        auto d = dialog(c);
        send_and_wait(*d);
        // Joined before the first check that can leave this test: destroying a std::thread that is
        // still joinable ends the whole program.
        holder.join();
        QCOMPARE(d->result_page()->header_label()->text(), QStringLiteral("Send Failed"));
        // The six messages add up as 3 confirmed, 1 without a recorded answer and 2 still queued.
        // The recorder counts 4, because it also saw the unconfirmed one.
        QCOMPARE(d->result_page()->sent_label()->text(), QStringLiteral("Successfully sent: 3"));
        QCOMPARE(d->result()->sent, 3);
        const QStringList lines = d->result_page()->error_lines();
        QVERIFY2(lines.contains(QStringLiteral("2 emails remain queued. Use Retry Send to send them.")),
                 qPrintable(lines.join(u'\n')));
        QVERIFY(lines.contains(QStringLiteral("1 emails may have arrived although the server never confirmed them. "
                                              "Retry Send asks before sending them again.")));
        QCOMPARE(stored_status(*c.id()), QStringLiteral("failed"));
        QCOMPARE(stats(*c.id()).value("sent"), 3);
        QCOMPARE(sender->recipients().size(), 4);
    }

    // The disk fills up mid-send (no file may grow any more): the run ends,
    // the result page says what went out, and the rest stays owed; the
    // message handed over meanwhile reads as unknown.
    void full_disk_mid_send_reports_what_went_out() {
        const Campaign c = campaign();
        subscribers(6);
        rlimit before{};
        // The limit applies to the whole process and every file it writes, including a test log on
        // disk. The old values are kept here and put back right after the run, ahead of any check
        // that could leave the test early.
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
        bool limited = false;
        sender->on_send = [&](const EmailMessage&) {
            if (sender->recipients().size() != 4 || limited)
                return;
            // No file may grow past its size now: the next commit finds the disk full.
            qint64 largest = 0;
            // One limit covers all files, so it is set to the largest of the database and its two
            // companion files. QFileInfo reports size 0 for a file that does not exist, so a
            // missing one does not matter.
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                largest = std::max(largest, QFileInfo(db->path() + suffix).size());
            // Starts from the old values so that only the soft limit changes. Lowering the hard
            // limit as well could not be undone by an ordinary process.
            rlimit full = before;
            full.rlim_cur = static_cast<rlim_t>(largest);
            // Keeps the hook from acting twice and tells the test whether the limit took effect.
            // If it did not, the later check on this flag says so plainly.
            limited = setrlimit(RLIMIT_FSIZE, &full) == 0;
        };
        auto d = dialog(c);
        send_and_wait(*d);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous_handler);
        QVERIFY(limited);
        QCOMPARE(d->result_page()->header_label()->text(), QStringLiteral("Send Failed"));
        QCOMPARE(d->result_page()->sent_label()->text(), QStringLiteral("Successfully sent: 3"));
        QCOMPARE(stats(*c.id()).value("sent"), 3);
        // Same sum as with the locked database: 3 sent, 2 queued and 1 unknown make the 6
        // recipients.
        QCOMPARE(stats(*c.id()).value("queued"), 2);
        QCOMPARE(d->result()->unknown, 1);
    }

    // Stop ends the run after the delivery in flight; a later send of the same
    // campaign mails only the rest.
    void stop_and_send_again() {
        Campaign c = campaign();
        subscribers(8);
        // Keeps the first delivery waiting inside the sender, so the stop request falls in a known
        // place: one message in flight and seven not started.
        sender->hold();
        auto d = dialog(c);
        {
            // Each script has its own block, so its titles list only the boxes of that step and it
            // is gone before the next one is set up.
            test::ModalScript answers;
            answers.box(QMessageBox::Yes);
            d->start_send();
        }
        QVERIFY(d->is_sending());
        // Without this wait the stop could come before the first delivery began, and the count of
        // 1 below would not be certain.
        QVERIFY(sender->wait_for_sends(1));
        {
            test::ModalScript answers;
            answers.box(QMessageBox::Yes);
            d->stop_send();
            QCOMPARE(answers.titles, QStringList{QStringLiteral("Stop Sending")});
            QCOMPARE(
                answers.texts.first(),
                QStringLiteral("Are you sure you want to stop sending?\n\nEmails already sent cannot be recalled."));
        }
        // Checked while the delivery is still held, so the button and the log must react to the
        // request itself and not to the end of the run.
        QCOMPARE(d->progress_page()->stop_button()->text(), QStringLiteral("Stopping..."));
        QVERIFY(!d->progress_page()->stop_button()->isEnabled());
        QVERIFY(d->progress_page()->activity_log()->toPlainText().endsWith(
            QStringLiteral("\n\n[!] Stopping send operation...")));
        sender->release();
        QTRY_COMPARE_WITH_TIMEOUT(d->pages()->currentIndex(), SendCampaignDialog::PAGE_RESULT, 10000);
        // The message in flight is finished and counted, not dropped: 1 sent and 8 - 1 = 7 queued.
        QCOMPARE(d->result()->sent, 1);
        QCOMPARE(stats(*c.id()).value("queued"), 7);
        // Still owed mail: the campaign stays resendable instead of final.
        QCOMPARE(stored_status(*c.id()), QStringLiteral("failed"));
        QVERIFY(d->progress_page()->activity_log()->toPlainText().endsWith(
            QStringLiteral("7 emails remain queued. Use Retry Send to send them.")));

        // Someone who joins after the send is not owed the old campaign:
        // Retry Send counts and mails only the earlier run's deliveries.
        subscribers(1, QStringLiteral("joined-later"));
        // Loaded again because c still says draft, while the stored status is failed after the
        // stop.
        c = *CampaignRepository(session()).get_by_id(*c.id());
        auto again = dialog(c);
        QCOMPARE(again->confirmation_page()->count_label()->text(), QStringLiteral("7 recipients"));
        QCOMPARE(again->confirmation_page()->detail_label()->text(),
                 QStringLiteral("Recipients of the earlier send who have not received it yet."));
        send_and_wait(*again);
        QCOMPARE(again->result()->sent, 7);
        QCOMPARE(stored_status(*c.id()), QStringLiteral("sent"));
        const QStringList all = sender->recipients();
        // The recorder holds both runs: 1 from the first and 7 from the second. Eight different
        // addresses among eight entries mean that nobody was mailed twice or left out.
        QCOMPARE(all.size(), 8);
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), 8);
        QVERIFY(!all.contains(QStringLiteral("joined-later0@example.org")));
    }

    // Escape or the window's close button during a send ask first; No keeps
    // the send running, Yes stops it, waits for the thread and closes with
    // the outcome written.
    void closing_during_a_send() {
        const Campaign c = campaign();
        subscribers(40);
        // Forty deliveries of 25 ms take at least a second, which leaves time to press Escape and
        // to close the window before the run would finish by itself.
        sender->delay_ms = 25;
        auto d = dialog(c);
        QSignalSpy completed(d.get(), &SendCampaignDialog::send_completed);
        // This test needs the dialog on screen, as it sends it a key press and checks isVisible()
        // before and after closing.
        d->show();
        {
            test::ModalScript answers;
            answers.box(QMessageBox::Yes);
            d->start_send();
        }
        QVERIFY(sender->wait_for_sends(1));
        {
            test::ModalScript answers;
            answers.box(QMessageBox::No);
            QTest::keyClick(d.get(), Qt::Key_Escape);
            QCOMPARE(answers.titles, QStringList{QStringLiteral("Cancel Send")});
            QCOMPARE(answers.texts.first(),
                     QStringLiteral("A send operation is in progress. Are you sure you want to cancel?"));
        }
        QVERIFY(d->isVisible());
        QVERIFY(d->is_sending());
        {
            test::ModalScript answers;
            answers.box(QMessageBox::Yes);
            // close() returns true only if the window accepted the close event. By then the worker
            // has stopped and the outcome is stored, so the checks that follow need no waiting.
            QVERIFY(d->close());
            QCOMPARE(answers.titles, QStringList{QStringLiteral("Cancel Send")});
        }
        QVERIFY(!d->isVisible());
        QVERIFY(!d->is_sending());
        // Emitted once during the close. The second check after the pause shows that late reports
        // do not emit it again.
        QCOMPARE(completed.size(), 1);
        QTest::qWait(100); // the worker's queued reports arrive and change nothing
        QCOMPARE(completed.size(), 1);
        const int sent = d->result()->sent;
        // At least 1, because the first delivery had begun before the close, and fewer than 40, or
        // the stop would have had no effect. The remaining 40 - sent must still be queued.
        QVERIFY(sent >= 1 && sent < 40);
        QCOMPARE(stats(*c.id()).value("queued"), 40 - sent);
        QCOMPARE(stored_status(*c.id()), QStringLiteral("failed"));
    }

    // A dialog destroyed mid-send stops its worker first and still records
    // the outcome; nothing reports into the destroyed widgets afterwards.
    void destroyed_during_a_send() {
        const Campaign c = campaign();
        subscribers(40);
        sender->delay_ms = 25;
        auto d = dialog(c);
        {
            test::ModalScript answers;
            answers.box(QMessageBox::Yes);
            d->start_send();
        }
        QVERIFY(sender->wait_for_sends(1));
        // Runs the destructor with the worker still active. From here on there is no result() to
        // ask, so the outcome is read from the recorder and the delivery logs.
        d.reset();
        // Lets the event loop deliver anything the worker had posted, which would reach deleted
        // widgets if the dialog had not let go of it.
        QTest::qWait(100);
        const int sent = static_cast<int>(sender->recipients().size());
        QVERIFY(sent < 40);
        // Sent and queued together must cover all 40, so the delivery in progress was recorded and
        // none was left as unknown.
        QCOMPARE(stats(*c.id()).value("queued") + stats(*c.id()).value("sent"), 40);
        QCOMPARE(stored_status(*c.id()), QStringLiteral("failed"));
    }

    // Through the local SMTP peer: every recipient's own tokens and
    // unsubscribe link are in the message that arrives.
    void delivers_personal_messages_through_smtp() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        SMTPConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = peers.smtp_starttls_port;
        config.username = peers.smtp_user;
        config.password = peers.smtp_password;
        config.ca_file = peers.ca_path;
        config.timeout = 10;
        // Starts a second early, so that a mail whose time stamp is cut to whole seconds still
        // falls inside the period searched.
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const Campaign c = campaign(QStringLiteral("news@example.org"),
                                    QStringLiteral("<p>Dear {{first_name}},</p><p>Sent to {{email}}</p>"
                                                   "{{unsubscribe_links}}"));
        // The first name with an accent has to survive the encoded subject header as well as the
        // HTML part.
        const QStringList names{QStringLiteral("Zoë Smith"), QStringLiteral("Ann Lee")};
        QStringList addresses;
        for (const QString& name : names) {
            // Unique addresses keep mails from other tests and earlier runs out of the search,
            // which goes by recipient and time.
            Subscriber s(TestPeers::unique_address(QStringLiteral("dialog")), name);
            s.give_consent();
            SubscriberRepository(session()).create(s);
            addresses << s.email();
        }
        session().commit();

        SendCampaignDialog d(session(), c, std::make_shared<SMTPSender>(config), std::make_shared<RateLimiter>(100));
        send_and_wait(d);
        QCOMPARE(d.result()->sent, 2);
        for (int i = 0; i < names.size(); ++i) {
            const QList<test::SpooledMail> mails = peers.smtp_messages(since, addresses.at(i));
            // Exactly one mail for each recipient; a second one would mean a duplicate delivery.
            QCOMPARE(mails.size(), 1);
            const QString first_name = names.at(i).split(u' ').first();
            QCOMPARE(test::MailText::subject(mails.first().raw), QStringLiteral("Hello ") + first_name);
            const QString html = test::MailText::html_part(mails.first().raw);
            QVERIFY2(html.contains(QStringLiteral("Dear %1,").arg(first_name)), qPrintable(html));
            QVERIFY(html.contains(QStringLiteral("Sent to ") + addresses.at(i)));
            // The ampersand inside the link may arrive as a plain character or as an HTML entity;
            // both mean the same to a mail client.
            QVERIFY(html.contains(QStringLiteral("mailto:news@example.org?subject=Unsubscribe%20Request&amp;body=")) ||
                    html.contains(QStringLiteral("mailto:news@example.org?subject=Unsubscribe%20Request&body=")));
            // The body also prints the address in plain form, so this looks for the
            // percent-encoded one, with %40 for the @ sign, which belongs to the unsubscribe link.
            QVERIFY2(html.contains(QString::fromLatin1(QUrl::toPercentEncoding(addresses.at(i)))), qPrintable(html));
        }
    }

    // The same through the provider's web API fake: the sender runs on the
    // worker thread and every recipient's values travel as substitutions.
    void delivers_personal_messages_through_the_web_api() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        ClientConfig config;
        config.api_key = peers.api_key;
        config.base_url = peers.api_base_url;
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const Campaign c = campaign();
        Subscriber s(TestPeers::unique_address(QStringLiteral("dialogapi")), QStringLiteral("Zoë Smith"));
        s.give_consent();
        SubscriberRepository(session()).create(s);
        session().commit();

        // The client is pointed at the local peer by base_url; the dialog itself sees only a
        // sender, as in the other tests.
        SendCampaignDialog d(session(), c, std::make_shared<SendGridSender>(std::make_shared<SendGridClient>(config)),
                             std::make_shared<RateLimiter>(100));
        send_and_wait(d);
        QCOMPARE(d.result()->sent, 1);
        const QList<test::SpooledApiMail> mails = peers.api_mails(since, s.email());
        QCOMPARE(mails.size(), 1);
        // The values of the first, and here only, recipient. Keys keep their braces, because the
        // provider replaces them in the text exactly as written.
        const QJsonObject substitutions =
            mails.first().body.value("personalizations").toArray().first().toObject().value("substitutions").toObject();
        QCOMPARE(substitutions.value("{{first_name}}").toString(), QStringLiteral("Zoë"));
        QVERIFY(substitutions.value("{{unsubscribe_links}}")
                    .toString()
                    .contains(QString::fromLatin1(QUrl::toPercentEncoding(s.email()))));
        const DeliveryLog log = *DeliveryLogRepository(session()).get_by_campaign_and_subscriber(*c.id(), *s.id());
        // The id given out by the provider must end up in the log of this campaign and subscriber,
        // since it is what ties the stored delivery to the mail.
        QCOMPARE(log.sendgrid_message_id(), mails.first().message_id);
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSendCampaignDialog)
#include "test_send_campaign_dialog.moc"
