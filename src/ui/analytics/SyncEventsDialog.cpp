/*
 * Runs one SendGrid event sync at a time from a modal dialog and turns its report into an outcome,
 * a message and, for a refused key or plan, a signal. start_sync() checks the key and the campaign
 * list, then hands a worker to a new thread; queued signals bring progress and the final report
 * back to the dialog's own thread. on_finished() and on_error() both stop the thread first and
 * only then set the outcome. A non-null thread_ means a run is going on, and starting, cancelling
 * and closing all test it.
 */
#include "ui/analytics/SyncEventsDialog.h"

#include "services/CredentialStore.h"
#include "services/sendgrid/ActivitySyncWorker.h"
#include "services/sendgrid/ClientConfig.h"
#include "ui/analytics/PlainMessage.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace brevlon {

namespace {
const Logger logger = Logger::module(QStringLiteral("ui.analytics.sync_events_dialog"));
// Caps the error lines in the summary so that a run with many failures still fits a message box.
constexpr int ERRORS_SHOWN = 5;
} // namespace

// Only builds the widgets; nothing is fetched until start_sync() runs.
SyncEventsDialog::SyncEventsDialog(QList<qint64> campaign_ids, CredentialStore& credentials,
                                   EndpointOverrides endpoints, QWidget* parent)
    : QDialog(parent), campaign_ids_(std::move(campaign_ids)), credentials_(credentials),
      endpoints_(std::move(endpoints)) {
    setWindowTitle(QStringLiteral("Sync Events from SendGrid"));
    setModal(true);
    setMinimumSize(500, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto* settings = new QGroupBox(QStringLiteral("Sync Settings"), this);
    auto* settings_layout = new QVBoxLayout(settings);
    auto* info = new QLabel(QStringLiteral("Sync delivery events from SendGrid Activity API.\n\n"
                                           "This will fetch open, click, bounce, and delivery events\n"
                                           "for your sent campaigns and update analytics.\n\n"
                                           "Note: SendGrid Activity API has a 7-day retention limit."),
                            settings);
    info->setWordWrap(true);
    info->setStyleSheet(QStringLiteral("color: #666; padding: 8px;"));
    settings_layout->addWidget(info);
    auto* count = new QLabel(QStringLiteral("Campaigns to sync: %1").arg(campaign_ids_.size()), settings);
    count->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px;").arg(scaled(14)));
    settings_layout->addWidget(count);
    layout->addWidget(settings);

    progress_group_ = new QGroupBox(QStringLiteral("Progress"), this);
    auto* progress_layout = new QVBoxLayout(progress_group_);
    progress_label_ = new QLabel(QStringLiteral("Starting sync..."), progress_group_);
    // Plain text keeps markup-like characters in a progress message from being rendered as rich
    // text.
    progress_label_->setTextFormat(Qt::PlainText);
    progress_label_->setWordWrap(true);
    busy_ = new QProgressBar(progress_group_);
    // A range of 0 to 0 makes Qt show a moving busy bar, since the worker's progress arrives as
    // text, not as a percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    progress_layout->addWidget(progress_label_);
    progress_layout->addWidget(busy_);
    progress_group_->hide();
    layout->addWidget(progress_group_);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    // The role only places the button: the box's accepted signal is not connected, so a click does
    // not close the dialog.
    sync_button_ = buttons->addButton(QStringLiteral("Sync Now"), QDialogButtonBox::AcceptRole);
    sync_button_->setStyleSheet(QStringLiteral("QPushButton { background-color: #3498db; color: white; "
                                               "font-weight: bold; padding: 8px 20px; border: none; "
                                               "border-radius: 4px; } QPushButton:hover { background-color: "
                                               "#2980b9; } QPushButton:disabled { background-color: #95a5a6; }"));
    // Cancel stays enabled during a run; reject() then answers with a notice instead of closing.
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // Sync Now starts the run; the dialog closes only when it has ended.
    connect(sync_button_, &QPushButton::clicked, this, &SyncEventsDialog::start_sync);
    connect(buttons, &QDialogButtonBox::rejected, this, &SyncEventsDialog::reject);
}

// The dialog can still be destroyed in mid-run, for instance along with its parent. The worker is
// told to cancel before the wait, which would otherwise last for the whole sync, and the wait is
// needed because destroying a running QThread aborts the program.
SyncEventsDialog::~SyncEventsDialog() {
    if (worker_)
        worker_->cancel();
    end_thread();
}

// One matching error is enough, wherever the phrase stands and in whatever case: "Access Denied
// for this key" counts as a refusal.
bool SyncEventsDialog::is_auth_failure(const QStringList& errors) {
    for (const QString& error : errors)
        if (error.contains(QLatin1String("authorization"), Qt::CaseInsensitive) ||
            error.contains(QLatin1String("access denied"), Qt::CaseInsensitive) ||
            error.contains(QLatin1String("Activity API"), Qt::CaseInsensitive))
            return true;
    return false;
}

QString SyncEventsDialog::summary_text(const SyncResult& result) {
    QStringList lines{QStringLiteral("Sync completed!"), QString(),
                      QStringLiteral("Campaigns synced: %1").arg(result.campaigns_synced),
                      QStringLiteral("Events created: %1").arg(result.events_created),
                      QStringLiteral("Deliveries updated: %1").arg(result.deliveries_updated)};
    if (!result.errors.isEmpty()) {
        lines << QString() << QStringLiteral("Errors (%1):").arg(result.errors.size());
        // With 7 errors, the first 5 are listed and the line after them reads "... and 2 more";
        // with exactly 5 there is no such line.
        for (int i = 0; i < std::min<qsizetype>(ERRORS_SHOWN, result.errors.size()); ++i)
            lines << QStringLiteral("  - ") + plain_message::readable(result.errors.at(i), 200);
        if (result.errors.size() > ERRORS_SHOWN)
            lines << QStringLiteral("  ... and %1 more").arg(result.errors.size() - ERRORS_SHOWN);
    }
    return lines.join(QLatin1Char('\n'));
}

// Both checks return before any widget or thread is touched, so a rejected start leaves the dialog
// as it was. The key is read again on each start, so one stored after a failed attempt is picked
// up.
void SyncEventsDialog::start_sync() {
    if (thread_)
        return;
    const std::optional<QString> key = credentials_.retrieve(CredentialType::SENDGRID_API_KEY);
    if (!key || key->isEmpty()) {
        plain_message::warning(this, QStringLiteral("API Key Required"),
                               QStringLiteral("SendGrid API key is not configured.\n\n"
                                              "Please go to Settings and enter your SendGrid API key."));
        return;
    }
    if (campaign_ids_.isEmpty()) {
        plain_message::information(this, QStringLiteral("No Campaigns"), QStringLiteral("No sent campaigns to sync."));
        return;
    }
    progress_group_->show();
    sync_button_->setEnabled(false);
    progress_label_->setText(QStringLiteral("Connecting to SendGrid..."));

    // The worker gets no parent, because Qt refuses to move an object that has one to another
    // thread.
    thread_ = new QThread(this);
    worker_ = new ActivitySyncWorker(ClientConfig::from(*key, endpoints_), campaign_ids_);
    worker_->moveToThread(thread_);
    // The worker lives in the new thread, so run() executes there and not on the dialog's thread.
    connect(thread_, &QThread::started, worker_, &ActivitySyncWorker::run);
    // Queued delivery runs these slots on the dialog's thread, the only one allowed to touch
    // widgets. It also lets end_thread() wait for the worker without being called from the
    // worker's own thread.
    connect(worker_, &ActivitySyncWorker::progress, progress_label_, &QLabel::setText, Qt::QueuedConnection);
    connect(worker_, &ActivitySyncWorker::finished, this, &SyncEventsDialog::on_finished, Qt::QueuedConnection);
    connect(worker_, &ActivitySyncWorker::error, this, &SyncEventsDialog::on_error, Qt::QueuedConnection);
    // Deletes the worker in its own thread as that thread ends, so end_thread() has no delete for
    // it.
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

// Called once the worker has reported, so the wait is only for the thread to leave run().
void SyncEventsDialog::end_thread() {
    if (!thread_)
        return;
    // Takes effect once run() has returned to the thread's event loop.
    thread_->quit();
    thread_->wait();
    // Qt has carried out the worker's deferred deletion by the time the wait returns, so only the
    // QThread is left to delete.
    delete thread_;
    // Cleared pointers allow a new start and keep the destructor from calling cancel() on a
    // deleted worker.
    thread_ = nullptr;
    worker_ = nullptr;
}

// The order of the cases matters: a refusal wins even when some campaigns were synced, and zero
// synced campaigns wins over an empty error list. With 3 synced and 1 other error the outcome is
// PARTIAL.
void SyncEventsDialog::on_finished(const SyncResult& result) {
    end_thread();
    const QString summary = summary_text(result);
    if (is_auth_failure(result.errors)) {
        // Set before the message box opens, so outcome() is already right while the user reads it.
        outcome_ = SyncOutcome::AUTH_FAILED;
        plain_message::warning(this, QStringLiteral("Sync Limited"), summary);
        emit auth_failed();
    } else if (result.campaigns_synced == 0) {
        outcome_ = SyncOutcome::NOTHING_SYNCED;
        plain_message::warning(this, QStringLiteral("Nothing Synced"),
                               summary + QStringLiteral("\n\nNo campaign could be synced."));
    } else {
        outcome_ = result.errors.isEmpty() ? SyncOutcome::COMPLETE : SyncOutcome::PARTIAL;
        plain_message::information(this, QStringLiteral("Sync Complete"), summary);
    }
    accept();
}

// The worker reports a whole-run failure here, including a refused key and
// a run in which every campaign failed: never a completed sync.
void SyncEventsDialog::on_error(const QString& message) {
    end_thread();
    // The worker's message may hold several errors, one per line; blank lines are dropped.
    const QStringList errors = message.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (is_auth_failure(errors)) {
        outcome_ = SyncOutcome::AUTH_FAILED;
        logger.warning(QStringLiteral("Sync refused by the provider"));
        SyncResult refused;
        refused.errors = errors;
        plain_message::warning(this, QStringLiteral("Sync Limited"), summary_text(refused));
        emit auth_failed();
        accept();
        return;
    }
    outcome_ = SyncOutcome::FAILED;
    plain_message::critical(this, QStringLiteral("Sync Error"),
                            QStringLiteral("An error occurred during sync:\n\n") + plain_message::readable(message));
    // Unlike the other endings, this one keeps the dialog open and restores the button, so the
    // user can try again.
    progress_group_->hide();
    sync_button_->setEnabled(true);
}

void SyncEventsDialog::refuse_while_running() {
    progress_label_->setText(QStringLiteral("Sync in progress - please wait until it finishes."));
}

void SyncEventsDialog::reject() {
    if (thread_) {
        refuse_while_running();
        return;
    }
    QDialog::reject();
}

// Closing the window has to be refused here too, as the close event would otherwise go straight to
// QDialog.
void SyncEventsDialog::closeEvent(QCloseEvent* event) {
    if (thread_) {
        refuse_while_running();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace brevlon
