// Scheduling side of the main window: the scheduler's life, the schedule
// dialogs, and the decision about schedules missed while the application
// was closed.
#include "database/Engine.h"
#include "repositories/CampaignRepository.h"
#include "repositories/ScheduledCampaignRepository.h"
#include "services/SettingsManager.h"
#include "services/scheduler/CampaignScheduler.h"
#include "services/scheduler/OverdueCampaigns.h"
#include "services/scheduler/ScheduledCampaignSender.h"
#include "services/sending/EmailProvider.h"
#include "services/sending/RecipientResolver.h"
#include "ui/MainWindow.h"
#include "ui/campaigns/CampaignListView.h"
#include "ui/scheduling/CampaignScheduleDialog.h"
#include "ui/scheduling/OverdueCampaignsDialog.h"
#include "ui/scheduling/ScheduleManagerDialog.h"
#include "utils/Logger.h"

#include <QLockFile>
#include <QMessageBox>

#include <exception>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.main_window"));

namespace {

void warn_unavailable(QWidget* parent) {
    QMessageBox::warning(parent, QStringLiteral("Scheduling Unavailable"),
                         QStringLiteral("Another running copy of the application sends the scheduled campaigns of "
                                        "this database. Manage schedules there."));
}

} // namespace

// Returns the window's own provider if one is set, otherwise the one get_email_provider()
// supplies. The choice is made under provider_mutex_, and the result is a shared_ptr copy, so the
// caller keeps its provider alive after the lock is gone and email_provider_ may be replaced
// meanwhile.
std::shared_ptr<EmailProvider> MainWindow::current_email_provider() {
    std::lock_guard lock(provider_mutex_);
    return email_provider_ ? email_provider_ : get_email_provider();
}

// Sets scheduler_ on success. On the early returns it stays as it was, and the other methods here
// read a null scheduler_ as "scheduling is not available in this window". The order is lock,
// sender, signal connections, then scheduler, since a send may begin as soon as the scheduler
// runs.
void MainWindow::start_campaign_scheduler() {
    const QString path = Engine::instance().path();
    if (scheduler_exists()) {
        logger.warning(QStringLiteral("A scheduler already runs in this process; this window does not start one"));
        return;
    }
    // A path that begins with ':', such as ":memory:", names no file on disk, so there is nothing
    // to put a lock file beside and the step is skipped.
    if (!path.startsWith(QLatin1Char(':'))) {
        // Two copies on one database would both send: only the lock holder schedules.
        auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".scheduler-lock"));
        // A timeout of 0 makes the attempt return at once, so the window does not hang on a lock
        // another copy keeps.
        if (!lock->tryLock(0)) {
            logger.warning(QStringLiteral("Another instance sends the scheduled campaigns of this database"));
            return;
        }
        // The lock moves into the member because QLockFile unlocks when destroyed: left in the
        // local, it would be released at the end of this block.
        scheduler_lock_ = std::move(lock);
    }
    // The provider is looked up inside the lambda rather than captured, so a provider changed in
    // the window is picked up the next time the sender asks. The reason string is passed through
    // for from_provider's callable to fill.
    scheduled_sender_ = std::make_unique<ScheduledCampaignSender>(
        [this](QString& reason) { return ScheduledCampaignSender::from_provider(current_email_provider())(reason); });
    // Queued, so the slot runs from this window's event loop and not inside the sender's emit. The
    // slot touches widgets, which Qt permits in the GUI thread alone.
    connect(
        scheduled_sender_.get(), &ScheduledCampaignSender::send_started, this,
        [this](qint64 id) {
            campaign_view_->refresh();
            show_status(QStringLiteral("Sending scheduled campaign %1...").arg(id), 5000);
        },
        Qt::QueuedConnection);
    connect(
        scheduled_sender_.get(), &ScheduledCampaignSender::send_ended, this,
        [this](qint64 id, bool success) {
            campaign_view_->refresh();
            show_status(success ? QStringLiteral("Scheduled campaign %1 sent").arg(id)
                                : QStringLiteral("Scheduled campaign %1 failed").arg(id),
                        5000);
        },
        Qt::QueuedConnection);
    try {
        ScheduledCampaignSender* sender = scheduled_sender_.get();
        // The callback holds a bare pointer to the sender, so scheduled_sender_ must not be
        // replaced or destroyed while the scheduler can still call it.
        scheduler_ = &start_scheduler(*session_,
                                      [sender](const ScheduledSendRequest& request) { return sender->send(request); });
        logger.info(QStringLiteral("Campaign scheduler started"));
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to start scheduler: %1").arg(QString::fromUtf8(e.what())));
        // Undoes a failed start: a null scheduler_ makes the commands report scheduling as
        // unavailable, and dropping the lock lets another copy take over the schedules.
        reset_scheduler();
        scheduler_ = nullptr;
        scheduler_lock_.reset();
    }
}

// Does nothing when no scheduler was started, so a repeated call is harmless. An exception from
// stop_scheduler() is logged and the cleanup still runs. The lock goes last, so that another copy
// cannot start sending before this one has let go of its scheduler.
void MainWindow::stop_campaign_scheduler() {
    if (!scheduler_)
        return;
    // A running send ends after the delivery in flight; the rest stay queued.
    scheduled_sender_->stop_all();
    try {
        stop_scheduler();
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Error stopping scheduler: %1").arg(QString::fromUtf8(e.what())));
    }
    reset_scheduler();
    scheduler_ = nullptr;
    scheduler_lock_.reset();
}

// Returns true when the window may close. A send in progress takes precedence over the count of
// pending schedules, and No is the default button, so pressing Enter keeps the window open.
bool MainWindow::confirm_close_for_schedules() {
    if (!scheduler_)
        return true;
    QString question;
    if (scheduled_sender_->is_sending()) {
        question = QStringLiteral("A scheduled campaign is being sent. Closing stops it after the email in flight; "
                                  "the rest stay queued for Retry Send.\n\nClose anyway?");
    } else {
        // Stays 0 when the count fails, so a read error lets the window close without a question.
        // With 3 pending schedules the user is asked; with none the method returns true at once.
        std::size_t pending = 0;
        try {
            pending = scheduler_->get_pending_schedules().size();
        } catch (const std::exception& e) {
            logger.error(QStringLiteral("Failed to count schedules: %1").arg(QString::fromUtf8(e.what())));
        }
        if (pending == 0)
            return true;
        question = QStringLiteral("%1 scheduled send(s) pending. Scheduled campaigns are sent only while the "
                                  "application is running.\n\nClose anyway?")
                       .arg(pending);
    }
    return QMessageBox::question(this, QStringLiteral("Scheduled Sends"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// Returns true if the dialog reported a schedule before it closed. A campaign that is missing or
// cannot be read gives false without a message to the user; the read error goes to the log.
bool MainWindow::open_schedule_dialog(qint64 campaign_id, QWidget* parent) {
    if (!scheduler_) {
        warn_unavailable(parent);
        return false;
    }
    std::optional<Campaign> campaign;
    try {
        campaign = campaigns_->get_by_id(campaign_id);
    } catch (const std::exception& e) {
        logger.error(
            QStringLiteral("Failed to read campaign %1: %2").arg(campaign_id).arg(QString::fromUtf8(e.what())));
    }
    if (!campaign)
        return false;
    bool scheduled = false;
    CampaignScheduleDialog dialog(*campaign, *scheduler_, parent);
    // The recipient count is extra information: if it cannot be worked out, the error is logged
    // and the dialog opens without it.
    try {
        const ResolvedRecipients recipients = RecipientResolver(*session_).resolve(campaign->segment_id());
        dialog.set_recipient_count(recipients.subscriber_ids.size(), get_settings_manager().get_daily_limit());
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to count the recipients of campaign %1: %2")
                         .arg(campaign_id)
                         .arg(QString::fromUtf8(e.what())));
    }
    // Capturing the local by reference works because exec() blocks below, so the signal arrives
    // while this function is still on the stack. The chosen timezone is stored in the settings
    // here.
    connect(&dialog, &CampaignScheduleDialog::scheduled, this, [this, &scheduled](const ScheduledCampaign& row) {
        scheduled = true;
        get_settings_manager().set_last_schedule_timezone(row.timezone());
        show_status(QStringLiteral("Campaign scheduled"), 5000);
    });
    dialog.exec();
    bring_to_front();
    campaign_view_->refresh();
    return scheduled;
}

// Asks first, then cancels the campaign's rows that are both pending and active. The list is
// refreshed after a failure too, since some rows may have been cancelled before the exception.
void MainWindow::cancel_campaign_schedule(qint64 campaign_id) {
    if (!scheduler_) {
        warn_unavailable(this);
        return;
    }
    const auto answer = QMessageBox::question(this, QStringLiteral("Cancel Schedule"),
                                              QStringLiteral("Are you sure you want to cancel this scheduled send?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    try {
        // The loop keeps the call on the left of ||, so a row is still cancelled after an earlier
        // one succeeded; with the operands swapped, the first true would skip the remaining calls.
        bool cancelled = false;
        for (const ScheduledCampaign& row : ScheduledCampaignRepository(*session_).get_for_campaign(campaign_id))
            if (row.is_pending() && row.is_active())
                cancelled = scheduler_->cancel_schedule(*row.id()) || cancelled;
        if (!cancelled) {
            // A scheduled campaign without a schedule row.
            OverdueCampaigns(*session_, *scheduler_, {}).apply({{0, campaign_id, OverdueAction::CANCEL}});
        }
        show_status(QStringLiteral("Schedule cancelled"), 3000);
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to cancel schedule of campaign %1: %2")
                         .arg(campaign_id)
                         .arg(QString::fromUtf8(e.what())));
    }
    campaign_view_->refresh();
}

// The campaign list is refreshed on a cancellation while the dialog is still open, and once more
// after it closes to catch other changes.
void MainWindow::open_schedule_manager() {
    if (!scheduler_) {
        warn_unavailable(this);
        return;
    }
    ScheduleManagerDialog dialog(*scheduler_, *session_, this);
    connect(&dialog, &ScheduleManagerDialog::schedule_cancelled, this, [this] { campaign_view_->refresh(); });
    dialog.exec();
    bring_to_front();
    campaign_view_->refresh();
}

// Does nothing without a scheduler, so a copy that does not hold the lock never offers to handle
// missed schedules. Any decisions reach handle_overdue_decisions() through the dialog's signal.
void MainWindow::check_overdue_campaigns() {
    if (!scheduler_)
        return;
    try {
        ScheduledCampaignSender* sender = scheduled_sender_.get();
        OverdueCampaigns overdue(*session_, *scheduler_,
                                 [sender](const ScheduledSendRequest& request) { return sender->send(request); });
        const std::vector<OverdueEntry> entries = overdue.find();
        if (entries.empty()) {
            logger.debug(QStringLiteral("No overdue campaigns found"));
            return;
        }
        logger.info(QStringLiteral("Found %1 overdue scheduled campaigns").arg(entries.size()));
        // The dialog gets the scheduler's own clock, so that lateness is measured by the same time
        // the scheduler works with.
        OverdueCampaignsDialog dialog(entries, scheduler_->now(), this);
        connect(&dialog, &OverdueCampaignsDialog::decisions_made, this, &MainWindow::handle_overdue_decisions);
        dialog.exec();
        bring_to_front();
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Error checking overdue campaigns: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Builds a fresh OverdueCampaigns with the same sender callback as check_overdue_campaigns() and
// applies the decisions. An empty status text means that no message is shown.
void MainWindow::handle_overdue_decisions(const std::vector<OverdueCampaignDecision>& decisions) {
    if (!scheduler_)
        return;
    ScheduledCampaignSender* sender = scheduled_sender_.get();
    const OverdueCampaigns::Counts counts =
        OverdueCampaigns(*session_, *scheduler_, [sender](const ScheduledSendRequest& request) {
            return sender->send(request);
        }).apply(decisions);
    campaign_view_->refresh();
    const QString text = counts.status_text();
    if (!text.isEmpty())
        show_status(text, 5000);
}

} // namespace brevlon
