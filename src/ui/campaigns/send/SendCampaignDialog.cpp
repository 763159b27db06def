/*
 * Takes one campaign from confirmation through sending to the result, on three stacked pages. The
 * constructor resolves the recipients and then checks them; start_send marks the campaign as
 * sending and hands the ids to a worker on its own thread, whose queued signals come back to the
 * on_ methods. A run ends through on_finished, on_error, cancel_and_wait or the destructor, and
 * each of them stops the thread before a final status is written. The first three go through
 * conclude, which gets its counts by comparing the delivery logs with the snapshot in before_.
 */
#include "ui/campaigns/send/SendCampaignDialog.h"

#include "database/Session.h"
#include "database/TransactionGuard.h"
#include "repositories/CampaignRepository.h"
#include "repositories/DeliveryLogRepository.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "services/SettingsManager.h"
#include "services/sending/DeliveryTally.h"
#include "services/sending/RecipientResolver.h"
#include "services/sending/SendProgress.h"
#include "services/sending/SendWorker.h"
#include "ui/campaigns/send/SendConfirmationPage.h"
#include "ui/campaigns/send/SendProgressPage.h"
#include "ui/campaigns/send/SendResultPage.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCloseEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("ui.dialogs.send_campaign_dialog"));

// What the batch queue writes when a campaign names no sender.
constexpr const char* PLACEHOLDER_SENDER = "noreply@example.com";

// Groups digits the US way whatever the system locale is, to match the English texts around it:
// 12500 becomes "12,500".
QString with_separators(qsizetype value) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(value));
}

} // namespace

SendCampaignDialog::SendCampaignDialog(Session& session, const Campaign& campaign,
                                       std::shared_ptr<EmailSenderProtocol> sender,
                                       std::shared_ptr<RateLimiter> rate_limiter, std::optional<qint64> segment_id,
                                       QWidget* parent)
    : WithContextHelp<WithGeometryPersistence<QDialog>>(parent), session_(session), campaign_(campaign),
      sender_(std::move(sender)), rate_limiter_(std::move(rate_limiter)), segment_id_(segment_id) {
    setWindowTitle(QStringLiteral("Send Campaign: ") + campaign_.name());
    setModal(true);
    setMinimumSize(scaled(600), scaled(500));

    auto* layout = new QVBoxLayout(this);
    // Never smaller than the page it shows (long check reasons wrap onto more lines).
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    pages_ = new QStackedWidget(this);
    confirmation_ = new SendConfirmationPage(pages_);
    progress_ = new SendProgressPage(pages_);
    result_page_ = new SendResultPage(pages_);
    // The PAGE_ constants are the stack's indexes, so the pages go in by rising index. An index
    // past the end only appends, and another order could leave a page under the wrong number.
    pages_->insertWidget(PAGE_CONFIRMATION, confirmation_);
    pages_->insertWidget(PAGE_PROGRESS, progress_);
    pages_->insertWidget(PAGE_RESULT, result_page_);
    pages_->setCurrentIndex(PAGE_CONFIRMATION);
    layout->addWidget(pages_);

    connect(confirmation_->cancel_button(), &QPushButton::clicked, this, &SendCampaignDialog::reject);
    connect(confirmation_->send_button(), &QPushButton::clicked, this, &SendCampaignDialog::start_send);
    connect(progress_->stop_button(), &QPushButton::clicked, this, &SendCampaignDialog::stop_send);
    // This closes without the question that reject() asks. That works because conclude() is what
    // brings up the result page, and it runs after the thread has ended.
    connect(result_page_->close_button(), &QPushButton::clicked, this, &SendCampaignDialog::accept);

    confirmation_->show_summary(campaign_.name(), campaign_.subject(), from_text());
    // Must come before run_checks(), which counts the ids found here.
    resolve_recipients();
    run_checks();
    _restore_geometry();
}

SendCampaignDialog::~SendCampaignDialog() {
    // A thread exists only while a send runs, so after a normal end there is nothing to wind up.
    if (!thread_)
        return;
    // Owner is going away mid-send: nothing may report into these widgets
    // any more, but the campaign still gets its final status when the
    // session is there to write it.
    disconnect(worker_.get(), nullptr, this, nullptr);
    // Called directly from this thread, since a queued call would wait behind the run it is meant
    // to stop.
    worker_->cancel();
    thread_->requestInterruption();
    thread_->quit();
    // Blocks until the thread has ended. Only then may the worker's outcome be read and the worker
    // be deleted from this thread.
    thread_->wait();
    // An unreadable tally counts as not complete, so the campaign is marked failed. Both helpers
    // catch and log standard exceptions, which must not leave a destructor.
    if (worker_->has_ended() && session_.is_open()) {
        const std::optional<DeliveryTally> after = tally();
        mark_campaign(after && after->complete());
    }
    worker_.reset();
    thread_.reset();
}

QString SendCampaignDialog::from_text() const {
    const QString name = campaign_.from_name().isEmpty() ? QStringLiteral("Unknown") : campaign_.from_name();
    const QString address =
        campaign_.from_email().isEmpty() ? QString::fromLatin1(PLACEHOLDER_SENDER) : campaign_.from_email();
    return QStringLiteral("%1 <%2>").arg(name, address);
}

// Fills recipients_ and unknown_ids_ from scratch and shows them on the confirmation page. The two
// lists are kept apart because the unknown ones are sent again only after a question in
// start_send().
void SendCampaignDialog::resolve_recipients() {
    recipients_ = ResolvedRecipients();
    unknown_ids_.clear();
    try {
        // Retry Send mails only what the earlier run still owes, never the
        // list as it is today: people who joined since did not get it then.
        if (campaign_.status() == QLatin1String("failed")) {
            const DeliveryTally owed = DeliveryTally::of_campaign(session_, *campaign_.id());
            if (owed.has_deliveries()) {
                // Setting the source here keeps the resolver below from replacing the list, even
                // when the list of owed ids is empty.
                recipients_.source = ResolvedRecipients::Source::OWED;
                recipients_.subscriber_ids = owed.owed_ids;
                unknown_ids_ = owed.unknown_ids;
            }
        }
        // Also reached by a failed campaign that has no deliveries on record: it is resolved like
        // a first send. The test relies on a fresh ResolvedRecipients having a source other than
        // OWED.
        if (recipients_.source != ResolvedRecipients::Source::OWED)
            recipients_ = RecipientResolver(session_).resolve(segment_id_);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to resolve recipients: %1").arg(QString::fromUtf8(e.what())));
        // unknown_ids_ is empty here too, because it is filled only after the tally was read and
        // nothing later in that branch resolves again. The recipient check therefore sees 0 and
        // blocks the send.
        recipients_ = ResolvedRecipients();
    }
    QString detail;
    switch (recipients_.source) {
    case ResolvedRecipients::Source::SEGMENT:
        detail = QStringLiteral("Subscribers in segment '%1' with active consent.").arg(recipients_.segment_name);
        break;
    case ResolvedRecipients::Source::SEGMENT_MISSING:
        detail = QStringLiteral("All subscribers with active consent (segment not found).");
        break;
    case ResolvedRecipients::Source::ALL_CONSENTED:
        detail = QStringLiteral("All subscribers with active consent will receive this email.");
        break;
    case ResolvedRecipients::Source::OWED:
        detail = QStringLiteral("Recipients of the earlier send who have not received it yet.");
        // The headline count leaves these out. With 40 owed and 3 unknown the page says "40
        // recipients" and mentions "3 more" in the detail.
        if (!unknown_ids_.isEmpty())
            detail += QStringLiteral(" %1 more may have received it already (outcome unknown).")
                          .arg(with_separators(unknown_ids_.size()));
        break;
    }
    const qsizetype count = recipients_.subscriber_ids.size();
    confirmation_->show_recipients(with_separators(count) + QStringLiteral(" recipients"), detail);

    QString warning;
    // The limit warns but does not block. With 500 recipients and 200 sends remaining, the one
    // arg() call puts 200 into both places of the text; deliveries beyond the limit stay queued
    // for a later Retry Send.
    if (rate_limiter_) {
        const int remaining = rate_limiter_->get_remaining();
        if (count > remaining)
            warning = QStringLiteral("Warning: You have %1 sends remaining in your daily limit. Only the first %1 "
                                     "emails will be sent today.")
                          .arg(remaining);
    }
    confirmation_->show_limit_warning(warning);
}

void SendCampaignDialog::run_checks() {
    const SettingsManager& settings = get_settings_manager();
    // A stored provider name that is not recognised is treated as SendGrid. The choice only
    // affects which service the failed row names.
    const ProviderKind provider =
        provider_kind_from_value(settings.get_email_provider()).value_or(ProviderKind::SENDGRID);
    // Deliveries in doubt count: Retry Send may offer nothing else.
    checks_ =
        PreSendCheck::evaluate(campaign_, recipients_.subscriber_ids.size() + unknown_ids_.size(), sender_ != nullptr,
                               {settings.get_organization_name(), settings.get_organization_address()}, provider);
    confirmation_->show_checks(checks_);
}

void SendCampaignDialog::start_send() {
    // The page test also blocks a second start after a run has ended, when no thread exists any
    // more but the result page is showing.
    if (is_sending() || pages_->currentIndex() != PAGE_CONFIRMATION)
        return;
    const qsizetype count = recipients_.subscriber_ids.size();
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Confirm Send"),
        QStringLiteral("Are you sure you want to send this campaign to %1 recipients?\n\nThis action cannot be undone.")
            .arg(with_separators(count)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Tested before the checks because a missing sender fails those too, and that return is
    // silent: the user would get no message. A missing rate limiter has no row of its own and is
    // caught only here.
    if (!sender_ || !rate_limiter_) {
        QMessageBox::warning(this, QStringLiteral("Configuration Error"),
                             QStringLiteral("Email service is not configured. Please configure SendGrid in Settings."));
        return;
    }
    // No message is needed, as the confirmation page already lists the reasons.
    if (!PreSendCheck::all_passed(checks_))
        return;
    // A copy, so that unknown ids added for this run do not end up in recipients_.
    QList<qint64> ids = recipients_.subscriber_ids;
    bool resend_unknown = false;
    // Answering No does not cancel the send; it only leaves these deliveries out.
    if (!unknown_ids_.isEmpty()) {
        const auto again = QMessageBox::question(
            this, QStringLiteral("Outcome Unknown"),
            QStringLiteral("%1 emails may already have arrived: the server took them but never confirmed.\n\n"
                           "Send these %1 emails again?")
                .arg(with_separators(unknown_ids_.size())),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (again == QMessageBox::Yes) {
            ids += unknown_ids_;
            resend_unknown = true;
        }
    }
    try {
        // Has to be read before the worker starts, because conclude() subtracts these counts to
        // find what this run did. If the read fails, the send goes on with nothing to subtract.
        before_ = DeliveryTally::of_campaign(session_, *campaign_.id());
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to read the deliveries of campaign %1: %2")
                         .arg(*campaign_.id())
                         .arg(QString::fromUtf8(e.what())));
        before_ = DeliveryTally();
    }
    // Kept for conclude(), which counts unknown outcomes differently when the old ones were sent
    // again.
    resend_unknown_ = resend_unknown;

    try {
        TransactionGuard guard(session_, QStringLiteral("start sending"));
        // Cancelling first takes the write lock, so the scheduler cannot claim
        // the campaign between the status read below and its update.
        const int cancelled = ScheduledCampaignRepository(session_).cancel_pending_once(*campaign_.id());
        std::optional<Campaign> sending = CampaignRepository(session_).start_sending(*campaign_.id());
        // The throw is caught a few lines down, so a campaign that has disappeared ends in the
        // same warning box as a database error. The commit is skipped, the confirmation page stays
        // and no thread is started.
        if (!sending)
            throw std::runtime_error("Campaign not found");
        guard.commit();
        // Taken over only after the commit, so the dialog does not show a status that was not
        // stored.
        campaign_ = *sending;
        if (cancelled > 0)
            logger.info(
                QStringLiteral("Cancelled the pending schedule of campaign %1: it is sent now").arg(*campaign_.id()));
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Cannot start sending campaign %1: %2").arg(*campaign_.id()).arg(text));
        QMessageBox::warning(this, QStringLiteral("Cannot Send Campaign"), text);
        return;
    }
    logger.info(QStringLiteral("Sending campaign %1 to %2 recipients")
                    .arg(*campaign_.id())
                    .arg(recipients_.subscriber_ids.size()));

    progress_->start(campaign_.name(), count);
    pages_->setCurrentIndex(PAGE_PROGRESS);

    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("send_campaign_%1").arg(*campaign_.id()));
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    worker_ = std::make_unique<SendWorker>(*campaign_.id(), ids, sender_, rate_limiter_);
    worker_->set_resend_unknown(resend_unknown);
    worker_->moveToThread(thread_.get());
    // The worker now lives in the new thread, so run() executes there. The four connections below
    // are queued, which brings their slots back to this thread, where widgets may be touched.
    connect(thread_.get(), &QThread::started, worker_.get(), &SendWorker::run);
    connect(worker_.get(), &SendWorker::progress, this, &SendCampaignDialog::on_progress, Qt::QueuedConnection);
    connect(worker_.get(), &SendWorker::batch_complete, this, &SendCampaignDialog::on_batch_complete,
            Qt::QueuedConnection);
    connect(worker_.get(), &SendWorker::finished, this, &SendCampaignDialog::on_finished, Qt::QueuedConnection);
    connect(worker_.get(), &SendWorker::error, this, &SendCampaignDialog::on_error, Qt::QueuedConnection);
    // Started last, so that everything is connected and set before the worker can run or emit.
    thread_->start();
}

void SendCampaignDialog::stop_send() {
    if (!worker_)
        return;
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Stop Sending"),
        QStringLiteral("Are you sure you want to stop sending?\n\nEmails already sent cannot be recalled."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The send may have ended while the question was open.
    if (answer != QMessageBox::Yes || !worker_)
        return;
    // Only asks the worker to stop and returns at once. The thread is still running, and the
    // result page follows when the worker's finished or error signal arrives.
    worker_->cancel();
    progress_->show_stopping();
}

void SendCampaignDialog::on_progress(const SendProgress& progress) {
    // A queued signal can be delivered after the worker is gone; it must not change the page any
    // more.
    if (worker_)
        progress_->show_progress(progress);
}

void SendCampaignDialog::on_batch_complete(const BatchResult& result) {
    if (worker_)
        progress_->show_batch(result);
}

void SendCampaignDialog::on_finished(const BatchResult& result) {
    if (!worker_)
        return; // already wound up by a cancelled close
    end_thread();
    conclude(result, false);
}

void SendCampaignDialog::on_error(const QString& message) {
    if (!worker_)
        return;
    // The thread ends first, because conclude() writes the campaign's status.
    end_thread();
    progress_->log(QStringLiteral("[ERROR] ") + message);
    // The counts stay at their defaults here; conclude() replaces them from the delivery logs when
    // those can be read.
    BatchResult failed;
    failed.errors << message;
    conclude(failed, true);
}

// Expects that the run is over and does not cancel it. Waiting here cannot deadlock on the
// worker's signals to this dialog, as queued signals do not wait for their receiver.
void SendCampaignDialog::end_thread() {
    if (!thread_)
        return;
    thread_->quit();
    thread_->wait();
    worker_.reset();
    thread_.reset();
}

// Call only while a send runs, since the worker and the thread are used without a test. Unlike
// stop_send(), it blocks until the run has ended.
void SendCampaignDialog::cancel_and_wait() {
    worker_->cancel();
    thread_->requestInterruption();
    thread_->quit();
    thread_->wait();
    // The worker's last signals are still queued; its outcome is read here
    // instead, and the queued ones are ignored once the worker is gone.
    BatchResult result;
    bool failed_outright = true;
    // Read after wait(), when the worker's thread can no longer change it. Without a final result,
    // the worker's failure text is used, or "Send cancelled" if there is none.
    if (worker_->final_result()) {
        result = *worker_->final_result();
        failed_outright = false;
    } else {
        result.errors << (worker_->failure().isEmpty() ? QStringLiteral("Send cancelled") : worker_->failure());
    }
    // Gone before conclude(), so that is_sending() is already false for whoever receives
    // send_completed.
    worker_.reset();
    thread_.reset();
    conclude(result, failed_outright);
}

// Common end of a run, called once the thread is gone. If the logs cannot be read, the counts in
// outcome stand, nothing is reported as queued and the campaign is marked failed.
void SendCampaignDialog::conclude(const BatchResult& outcome, bool failed_outright) {
    BatchResult result = outcome;
    // The delivery logs say what happened, also when the run ended on an
    // error that kept it from counting: a database failure after 500 sends
    // must not read "nothing sent".
    const std::optional<DeliveryTally> after = tally();
    qint64 queued = 0;
    if (after) {
        // Owed deliveries that were not queued are earlier failures tried again, so they no longer
        // belong to the old failures. Before: 100 sent, 5 failed, 20 queued, 24 owed, so 4 were
        // requeued and 1 old failure remains. After: 118 sent, 2 failed. This run sent 18 and
        // failed 2 - (5 - 4) = 1; the other 5 of the 24 are still queued.
        const qint64 failed_requeued = before_.owed_ids.size() - before_.queued;
        result.sent = static_cast<int>(after->sent - before_.sent);
        result.failed = static_cast<int>(after->failed - (before_.failed - failed_requeued));
        // Old unknowns that were left alone are subtracted: 3 before and 3 after means 0 new. When
        // they were sent again, whatever is unknown now comes from this run, so all 3 count.
        result.unknown = static_cast<int>(after->unknown - (resend_unknown_ ? 0 : before_.unknown));
        queued = after->queued;
    }
    if (result.unknown > 0)
        result.errors << QStringLiteral("%1 emails may have arrived although the server never confirmed them. Retry "
                                        "Send asks before sending them again.")
                             .arg(result.unknown);
    // A stopped or rate-limited run leaves deliveries queued. "sent" is final,
    // so marking it sent would strand them; "failed" keeps Retry Send open,
    // and the next run mails only those still owed.
    if (queued > 0) {
        const QString note = QStringLiteral("%1 emails remain queued. Use Retry Send to send them.").arg(queued);
        result.errors << note;
        progress_->log(note);
    }
    const bool complete = after && after->complete();
    mark_campaign(complete);
    result_ = result;
    result_page_->show_result(result, failed_outright);
    pages_->setCurrentIndex(PAGE_RESULT);
    // The stored status depends on complete alone, while success also needs at least one message
    // sent and none failed in this run.
    const bool success = complete && result.sent > 0 && result.failed == 0;
    logger.info(QStringLiteral("Campaign %1 send ended: %2 sent, %3 failed, %4 unknown, %5 queued")
                    .arg(*campaign_.id())
                    .arg(result.sent)
                    .arg(result.failed)
                    .arg(result.unknown)
                    .arg(queued));
    // Emitted last, so that receivers find the status, result_ and the result page already
    // updated.
    emit send_completed(*campaign_.id(), success);
}

// Returns nothing on an error instead of an empty tally, so that callers can tell unreadable logs
// from a campaign without deliveries.
std::optional<DeliveryTally> SendCampaignDialog::tally() {
    try {
        return DeliveryTally::of_campaign(session_, *campaign_.id());
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to read the deliveries of campaign %1: %2")
                         .arg(*campaign_.id())
                         .arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

// A failure is logged and not shown or passed on, which lets the destructor call this. campaign_
// then keeps its former state, as it also does when the repository returns no campaign.
void SendCampaignDialog::mark_campaign(bool sent) {
    try {
        TransactionGuard guard(session_, QStringLiteral("mark campaign"));
        CampaignRepository campaigns(session_);
        std::optional<Campaign> marked =
            sent ? campaigns.mark_complete(*campaign_.id()) : campaigns.mark_failed(*campaign_.id());
        guard.commit();
        if (marked)
            campaign_ = *marked;
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to update campaign %1 status: %2")
                         .arg(*campaign_.id())
                         .arg(QString::fromUtf8(e.what())));
    }
}

bool SendCampaignDialog::confirm_abandon_send() {
    if (!is_sending())
        return true;
    const auto answer =
        QMessageBox::question(this, QStringLiteral("Cancel Send"),
                              QStringLiteral("A send operation is in progress. Are you sure you want to cancel?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    // Asked again because the message box runs its own event loop: the send may have ended
    // meanwhile, and cancel_and_wait() would then use null pointers.
    if (is_sending())
        cancel_and_wait();
    return true;
}

// The Cancel button and the Escape key both arrive here. Once the user agrees, the run is wound up
// before the dialog closes.
void SendCampaignDialog::reject() {
    if (confirm_abandon_send())
        WithContextHelp<WithGeometryPersistence<QDialog>>::reject();
}

void SendCampaignDialog::closeEvent(QCloseEvent* event) {
    // Asked before the base class acts, as ignoring the event is what keeps the window open. If
    // QDialog then calls reject(), no second question appears, because no send is running by that
    // time.
    if (!confirm_abandon_send()) {
        event->ignore();
        return;
    }
    WithContextHelp<WithGeometryPersistence<QDialog>>::closeEvent(event);
}

} // namespace brevlon
