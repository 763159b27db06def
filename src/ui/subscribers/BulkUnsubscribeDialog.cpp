/*
 * Asks for consent to a bulk unsubscribe and reports the answer by signal. The number of
 * subscribers decides how strict the question is: larger selections get a tick box that holds the
 * Unsubscribe button disabled. The button box leads to confirm(), which emits the request and then
 * closes the dialog, or to reject(), which closes it without emitting.
 */
#include "ui/subscribers/BulkUnsubscribeDialog.h"

#include "ui/common/NumberText.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.subscribers.bulk_unsubscribe_dialog"));

BulkUnsubscribeDialog::BulkUnsubscribeDialog(const QList<qint64>& subscriber_ids, QWidget* parent)
    : WithContextHelp<QDialog>(parent), subscriber_ids_(subscriber_ids) {
    setWindowTitle(QStringLiteral("Bulk Unsubscribe"));
    setMinimumWidth(scaled(400));
    setModal(true);
    const qsizetype count = subscriber_ids_.size();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* question = new QLabel(
        QStringLiteral("⚠️ ") +
            (count == 1
                 ? QStringLiteral("Are you sure you want to unsubscribe this subscriber?")
                 : QStringLiteral("Are you sure you want to unsubscribe %1 subscribers?").arg(with_thousands(count))),
        this);
    question->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px;").arg(scaled(14)));
    question->setWordWrap(true);
    layout->addWidget(question);
    auto* explanation = new QLabel(QStringLiteral("Unsubscribed subscribers will no longer receive email campaigns.\n"
                                                  "Their consent status will be revoked."),
                                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto* note = new QLabel(
        QStringLiteral(
            "Note: Subscribers can be re-subscribed later by editing their profile and re-granting consent."),
        this);
    note->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(text_tone_colour(TextTone::MUTED).name()).arg(scaled(11)));
    note->setWordWrap(true);
    layout->addWidget(note);
    // The comparison is strict: 10 subscribers get no tick box, 11 do. confirm_box_ stays null in
    // the first case, and the code below and confirm() read that null as "no extra confirmation
    // needed".
    if (count > CONFIRM_ABOVE) {
        confirm_box_ = new QCheckBox(
            QStringLiteral("I confirm I want to unsubscribe %1 subscribers").arg(with_thousands(count)), this);
        layout->addWidget(confirm_box_);
    }

    auto* buttons = new QDialogButtonBox(this);
    // AcceptRole makes a click raise the box's accepted() signal, which is connected to confirm()
    // rather than to accept(), so the request goes out before the dialog closes.
    unsubscribe_button_ = buttons->addButton(QStringLiteral("Unsubscribe"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // Without a tick box the button is usable from the start. With one it starts disabled and then
    // follows the box, so unticking disables it again.
    unsubscribe_button_->setEnabled(confirm_box_ == nullptr);
    if (confirm_box_)
        connect(confirm_box_, &QCheckBox::toggled, unsubscribe_button_, &QPushButton::setEnabled);
    connect(buttons, &QDialogButtonBox::accepted, this, &BulkUnsubscribeDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    logger.debug(QStringLiteral("BulkUnsubscribeDialog initialized for %1 subscribers").arg(count));
}

// Tests the tick box again instead of relying on the button's disabled state, so no request with
// confirmed set to true leaves here while a required tick is absent.
void BulkUnsubscribeDialog::confirm() {
    if (confirm_box_ && !confirm_box_->isChecked())
        return;
    logger.info(QStringLiteral("Bulk unsubscribe confirmed: %1 subscribers").arg(subscriber_ids_.size()));
    emit unsubscribe_confirmed(BulkUnsubscribeRequest{subscriber_ids_, subscriber_count(), true});
    accept();
}

} // namespace brevlon
