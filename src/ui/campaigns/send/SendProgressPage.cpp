/*
 * Shows a running send as a bar, three counters and a scrolling log. A run begins with start,
 * which sets the bar's range and wipes what the previous run left; show_progress and show_batch
 * then report into it, the first replacing the figures and the second only adding log lines.
 * show_stopping changes the button and the log but stops nothing itself, and the button stays
 * disabled until the next start. All log output goes through log, which keeps the newest line in
 * view.
 */
#include "ui/campaigns/send/SendProgressPage.h"

#include "services/sending/BatchResult.h"
#include "services/sending/SendProgress.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace brevlon {

namespace {

// Caps the error lines one batch may add to the log; the batch's summary line still gives its full
// failure count.
constexpr int ERRORS_PER_BATCH = 5;

} // namespace

SendProgressPage::SendProgressPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(scaled(12));

    bar_ = new QProgressBar(this);
    // Qt replaces %v with the bar's current value and %m with its maximum, so start and
    // show_progress need not build this text.
    bar_->setFormat(QStringLiteral("%v / %m emails sent"));
    bar_->setTextVisible(true);
    layout->addWidget(bar_);

    auto* counters = new QHBoxLayout();
    sent_label_ = new QLabel(this);
    sent_label_->setStyleSheet(QStringLiteral("color: #27ae60; font-weight: bold;"));
    failed_label_ = new QLabel(this);
    failed_label_->setStyleSheet(QStringLiteral("color: #e74c3c; font-weight: bold;"));
    remaining_label_ = new QLabel(this);
    remaining_label_->setStyleSheet(tone_style(TextTone::MUTED));
    counters->addWidget(sent_label_);
    counters->addWidget(failed_label_);
    counters->addWidget(remaining_label_);
    counters->addStretch();
    layout->addLayout(counters);

    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    log_->setMaximumHeight(scaled(150));
    log_->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: #2c3e50; color: #ecf0f1; "
                                       "font-family: monospace; font-size: %1px; }")
                            .arg(scaled(11)));
    layout->addWidget(log_);
    layout->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    stop_button_ = new QPushButton(QStringLiteral("Stop Sending"), this);
    stop_button_->setMinimumWidth(scaled(120));
    // The :disabled rule gives the button a grey look once show_stopping disables it, since the
    // red background would otherwise remain.
    stop_button_->setStyleSheet(QStringLiteral("QPushButton { background-color: #e74c3c; color: white; "
                                               "font-weight: bold; padding: %1px %2px; border-radius: %3px; }"
                                               "QPushButton:disabled { background-color: #bdc3c7; }")
                                    .arg(scaled(8))
                                    .arg(scaled(16))
                                    .arg(scaled(4)));
    buttons->addWidget(stop_button_);
    layout->addLayout(buttons);
}

void SendProgressPage::start(const QString& campaign_name, qsizetype recipient_count) {
    // The range comes first because show_progress limits its value to this maximum. QProgressBar
    // works in int, hence the cast.
    bar_->setRange(0, static_cast<int>(recipient_count));
    bar_->setValue(0);
    sent_label_->setText(QStringLiteral("Sent: 0"));
    failed_label_->setText(QStringLiteral("Failed: 0"));
    remaining_label_->setText(QStringLiteral("Remaining: 0"));
    // Undoes show_stopping, so the page can be used for another run after a stopped one.
    stop_button_->setText(QStringLiteral("Stop Sending"));
    stop_button_->setEnabled(true);
    // Must precede the log calls below, or the header lines of the new run would be erased too.
    log_->clear();
    log(QStringLiteral("Starting send for campaign: ") + campaign_name);
    log(QStringLiteral("Recipients: %1").arg(recipient_count));
    log(QString(40, QLatin1Char('-')));
}

void SendProgressPage::show_progress(const SendProgress& progress) {
    // Failed messages advance the bar as well, since they are also dealt with. QProgressBar
    // ignores a value above its maximum, so without the limit the bar would stay where it was:
    // with a maximum of 10, 9 sent and 3 failed give 12, which is set as 10.
    bar_->setValue(std::min(bar_->maximum(), progress.sent + progress.failed));
    sent_label_->setText(QStringLiteral("Sent: %1").arg(progress.sent));
    failed_label_->setText(QStringLiteral("Failed: %1").arg(progress.failed));
    remaining_label_->setText(QStringLiteral("Remaining: %1").arg(progress.remaining));
}

void SendProgressPage::show_batch(const BatchResult& result) {
    log(QStringLiteral("Batch processed: %1 sent, %2 failed").arg(result.sent).arg(result.failed));
    // Logs only the last errors of the batch, in their original order. With 8 errors the loop
    // starts at index 3 and logs 3 to 7; with 2 the difference is -3, which max raises to 0, so
    // both appear. This relies on qsizetype being signed.
    for (qsizetype i = std::max<qsizetype>(0, result.errors.size() - ERRORS_PER_BATCH); i < result.errors.size(); ++i)
        log(QStringLiteral("  [ERROR] ") + result.errors.at(i));
}

void SendProgressPage::log(const QString& line) {
    log_->appendPlainText(line);
    // Appending follows the end only if the view was already there; this jumps to the newest line
    // even when the user has scrolled up.
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void SendProgressPage::show_stopping() {
    log(QString());
    log(QStringLiteral("[!] Stopping send operation..."));
    stop_button_->setEnabled(false);
    stop_button_->setText(QStringLiteral("Stopping..."));
}

} // namespace brevlon
