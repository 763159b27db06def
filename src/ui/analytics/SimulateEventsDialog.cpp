/*
 * Lets the user choose a campaign and rates, then runs a simulation for them on a separate thread.
 * start_simulation reads the inputs, creates the thread and its worker and connects their signals;
 * progress and outcome come back to the GUI thread as queued calls. Both outcomes go through
 * end_thread before a message box opens. thread_ doubles as the running flag: while it is set, a
 * second start, a cancel and a close are refused. Success closes the dialog, failure leaves it
 * open for another try.
 */
#include "ui/analytics/SimulateEventsDialog.h"

#include "database/Session.h"
#include "services/events/SimulationWorker.h"
#include "ui/analytics/PlainMessage.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace brevlon {

namespace {

QDoubleSpinBox* percent_field(double value, QWidget* parent) {
    auto* field = new QDoubleSpinBox(parent);
    // Range and decimals come before the value, because setValue clamps and rounds to whatever is
    // in force when it is called.
    field->setRange(0.0, 100.0);
    field->setDecimals(1);
    field->setSuffix(QStringLiteral("%"));
    field->setValue(value);
    return field;
}

} // namespace

SimulateEventsDialog::SimulateEventsDialog(QList<Choice> campaigns, Session& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setWindowTitle(QStringLiteral("Simulate Delivery Events"));
    setModal(true);
    setMinimumWidth(scaled(450));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);

    auto* intro = new QLabel(QStringLiteral("Generate simulated delivery events for testing analytics.\n"
                                            "This will create realistic open, click, and bounce events."),
                             this);
    intro->setStyleSheet(tone_style(TextTone::MUTED));
    layout->addWidget(intro);

    auto* campaign_group = new QGroupBox(QStringLiteral("Campaign"), this);
    auto* campaign_form = new QFormLayout(campaign_group);
    campaigns_ = new QComboBox(campaign_group);
    for (const Choice& choice : campaigns) {
        const QString sent = choice.sent_at.isValid()
                                 ? choice.sent_at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"))
                                 : QStringLiteral("N/A");
        // The id travels as item data, which start_simulation reads back; the visible text is
        // never parsed.
        campaigns_->addItem(QStringLiteral("%1 (sent: %2)").arg(choice.name, sent), choice.id);
    }
    campaign_form->addRow(QStringLiteral("Select Campaign:"), campaigns_);
    layout->addWidget(campaign_group);

    auto* parameters = new QGroupBox(QStringLiteral("Simulation Parameters"), this);
    auto* form = new QFormLayout(parameters);
    delivery_ = percent_field(95.0, parameters);
    open_ = percent_field(25.0, parameters);
    click_ = percent_field(10.0, parameters);
    bounce_ = percent_field(2.0, parameters);
    form->addRow(QStringLiteral("Delivery Rate:"), delivery_);
    form->addRow(QStringLiteral("Open Rate:"), open_);
    form->addRow(QStringLiteral("Click Rate:"), click_);
    form->addRow(QStringLiteral("Bounce Rate:"), bounce_);
    layout->addWidget(parameters);

    reset_ = new QCheckBox(QStringLiteral("Reset before simulating"), this);
    reset_->setToolTip(QStringLiteral("Delete this campaign's simulated events and return the messages they moved "
                                      "to SENT.\nEvents fetched from SendGrid are kept. Use this to re-run "
                                      "simulation on the same campaign."));
    layout->addWidget(reset_);

    progress_area_ = new QWidget(this);
    auto* progress_layout = new QVBoxLayout(progress_area_);
    progress_layout->setContentsMargins(0, 0, 0, 0);
    progress_label_ = new QLabel(QStringLiteral("Simulating events..."), progress_area_);
    bar_ = new QProgressBar(progress_area_);
    // Shows the current value and the maximum, so the bar counts emails rather than percent.
    bar_->setFormat(QStringLiteral("%v / %m emails"));
    // A range of 0 to 0 would turn the bar into a busy indicator; a maximum of 1 keeps it empty
    // until the first progress arrives.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    progress_layout->addWidget(progress_label_);
    progress_layout->addWidget(bar_);
    progress_area_->hide();
    layout->addWidget(progress_area_);

    auto* buttons = new QDialogButtonBox(this);
    simulate_button_ = buttons->addButton(QStringLiteral("Simulate"), QDialogButtonBox::AcceptRole);
    simulate_button_->setStyleSheet(QStringLiteral("QPushButton { background-color: #9b59b6; color: white; "
                                                   "padding: 8px 16px; border: none; border-radius: 4px; } "
                                                   "QPushButton:hover { background-color: #8e44ad; } "
                                                   "QPushButton:disabled { background-color: #95a5a6; }"));
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // Only the button's click is connected, not the box's accepted signal, so pressing Simulate
    // does not close the dialog; on_finished does that.
    connect(simulate_button_, &QPushButton::clicked, this, &SimulateEventsDialog::start_simulation);
    // Cancel goes through the overridden reject, which refuses while a run is in progress.
    connect(buttons, &QDialogButtonBox::rejected, this, &SimulateEventsDialog::reject);
}

SimulateEventsDialog::~SimulateEventsDialog() {
    // Waits for a run still in progress, since destroying a QThread that is running aborts the
    // program.
    end_thread();
}

SimulationConfig SimulateEventsDialog::config() const {
    SimulationConfig config;
    // The fields hold percentages and the config holds fractions: 25.0 becomes 0.25.
    config.delivery_rate = delivery_->value() / 100.0;
    config.open_rate = open_->value() / 100.0;
    config.click_rate = click_->value() / 100.0;
    config.bounce_rate = bounce_->value() / 100.0;
    config.event_delay_ms = 50;
    return config;
}

QString SimulateEventsDialog::result_text(const SimulationResult& result) {
    return QStringLiteral("Simulation finished successfully!\n\nEmails processed: %1\nDelivered: %2\nOpened: %3\n"
                          "Clicked: %4\nBounced: %5\nEvents created: %6")
        .arg(result.total_emails)
        .arg(result.delivered)
        .arg(result.opened)
        .arg(result.clicked)
        .arg(result.bounced)
        .arg(result.events_created);
}

// Says what the reset removes before anything is removed.
bool SimulateEventsDialog::confirm_reset(qint64 campaign_id) {
    // Simulated events are told apart by their id prefix. An underscore in LIKE matches any one
    // character, so it is escaped to stand for itself: "sim_1" counts, "simple" does not.
    const qint64 simulated = session_
                                 .scalar(QStringLiteral("SELECT COUNT(*) FROM email_events WHERE campaign_id = ? "
                                                        "AND sg_event_id LIKE 'sim\\_%' ESCAPE '\\'"),
                                         {campaign_id})
                                 .toLongLong();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Reset Simulation"),
                    QStringLiteral("This removes %1 simulated event(s) of this campaign and returns the messages "
                                   "they moved to SENT.\nEvents fetched from SendGrid are kept.\n\nContinue?")
                        .arg(simulated),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    // Any answer but Yes makes start_simulation return without starting a run.
    return box.exec() == QMessageBox::Yes;
}

void SimulateEventsDialog::start_simulation() {
    // The index is -1 when there are no campaigns to choose from.
    if (thread_ || campaigns_->currentIndex() < 0)
        return;
    const qint64 campaign_id = campaigns_->currentData().toLongLong();
    const bool reset = reset_->isChecked();
    // Asked before any input is disabled, so a refusal leaves the dialog as it was.
    if (reset && !confirm_reset(campaign_id))
        return;
    progress_area_->show();
    set_inputs_enabled(false);
    progress_label_->setText(reset ? QStringLiteral("Resetting previous data...")
                                   : QStringLiteral("Simulating events..."));

    thread_ = new QThread(this);
    // The rates are read here, on the GUI thread; the rate fields stay enabled, but later edits do
    // not reach this run. The worker is given no parent, because moveToThread refuses an object
    // that has one.
    worker_ = new SimulationWorker(campaign_id, config(), reset);
    worker_->moveToThread(thread_);
    // The worker lives in the new thread by now, so run executes there and the GUI stays
    // responsive.
    connect(thread_, &QThread::started, worker_, &SimulationWorker::run);
    connect(
        worker_, &SimulationWorker::progress, this,
        [this](qint64 current, qint64 total) {
            progress_label_->setText(QStringLiteral("Simulating events..."));
            // The maximum goes first, because the bar ignores a value outside its range: with the
            // initial maximum of 1, a value of 5 would be dropped.
            bar_->setMaximum(static_cast<int>(total));
            bar_->setValue(static_cast<int>(current));
        },
        Qt::QueuedConnection);
    // Queued, so that the slot runs on the GUI thread. It waits for the worker's thread to end;
    // run on that thread, it would wait for itself.
    connect(worker_, &SimulationWorker::finished, this, &SimulateEventsDialog::on_finished, Qt::QueuedConnection);
    connect(worker_, &SimulationWorker::error, this, &SimulateEventsDialog::on_error, Qt::QueuedConnection);
    // The worker is freed in its own thread, where deferred deletions are still handled after
    // finished is emitted.
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

void SimulateEventsDialog::end_thread() {
    // Null when no run was started or the last one has ended, so the destructor may call this in
    // either state.
    if (!thread_)
        return;
    thread_->quit();
    // quit takes effect only once run has returned to the thread's event loop, so this blocks
    // until the worker is done. The thread may be deleted only after that.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    // Only the pointer is dropped; the worker itself was deleted through the thread's finished
    // signal.
    worker_ = nullptr;
}

// Cancel is not among these: it stays enabled during a run, and reject answers it with a message.
void SimulateEventsDialog::set_inputs_enabled(bool enabled) {
    simulate_button_->setEnabled(enabled);
    campaigns_->setEnabled(enabled);
    reset_->setEnabled(enabled);
}

void SimulateEventsDialog::on_finished(const SimulationResult& result) {
    // The box below runs an event loop of its own. With the thread gone first, the dialog already
    // counts as idle while the box is open.
    end_thread();
    plain_message::information(this, QStringLiteral("Simulation Complete"), result_text(result));
    accept();
}

void SimulateEventsDialog::on_error(const QString& message) {
    end_thread();
    plain_message::critical(this, QStringLiteral("Simulation Error"),
                            QStringLiteral("An error occurred during simulation:\n\n") +
                                plain_message::readable(message));
    // Reached only after the error box is dismissed; the chosen campaign and rates are kept for
    // the next try.
    progress_area_->hide();
    set_inputs_enabled(true);
}

// The Escape key lands here as well as the Cancel button.
void SimulateEventsDialog::reject() {
    if (thread_) {
        progress_label_->setText(QStringLiteral("Simulation in progress - please wait until it finishes."));
        return;
    }
    QDialog::reject();
}

void SimulateEventsDialog::closeEvent(QCloseEvent* event) {
    if (thread_) {
        progress_label_->setText(QStringLiteral("Simulation in progress - please wait until it finishes."));
        // Keeps the window open. Once idle, the base handler closes the dialog by way of reject,
        // which then lets it through.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace brevlon
