/*
 * Builds a modal question about deleting the given subscribers and, once the user agrees, hands
 * their ids on in a signal. The constructor decides from the number of ids whether a tick box is
 * needed, and from the address list whether addresses are shown. The Delete button and on_delete
 * both depend on that tick box, and its absence means that no extra consent is asked for.
 */
#include "ui/subscribers/DeleteSubscriberDialog.h"

#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.dialogs.delete_subscriber_dialog"));

DeleteSubscriberDialog::DeleteSubscriberDialog(const QList<qint64>& subscriber_ids, const QStringList& emails,
                                               QWidget* parent)
    : WithContextHelp<QDialog>(parent), subscriber_ids_(subscriber_ids) {
    setWindowTitle(QStringLiteral("Confirm Deletion"));
    setModal(true);
    setMinimumWidth(scaled(400));
    const qsizetype count = subscriber_ids_.size();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* question =
        new QLabel(QStringLiteral("⚠️ ") +
                       (count == 1 ? QStringLiteral("Are you sure you want to delete this subscriber?")
                                   : QStringLiteral("Are you sure you want to delete %1 subscribers?").arg(count)),
                   this);
    question->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px;").arg(scaled(14)));
    question->setWordWrap(true);
    layout->addWidget(question);

    if (!emails.isEmpty()) {
        layout->addWidget(new QLabel(QStringLiteral("The following subscribers will be deleted:"), this));
        address_list_ = new QListWidget(this);
        address_list_->setMaximumHeight(scaled(150));
        // Only the first LISTED_ADDRESSES are shown. With 13 addresses the list holds ten of them
        // and a last row "... and 3 more"; with exactly ten there is no extra row.
        address_list_->addItems(emails.mid(0, LISTED_ADDRESSES));
        if (emails.size() > LISTED_ADDRESSES)
            address_list_->addItem(QStringLiteral("... and %1 more").arg(emails.size() - LISTED_ADDRESSES));
        layout->addWidget(address_list_);
    }
    if (count > 1) {
        confirm_box_ = new QCheckBox(QStringLiteral("I confirm I want to delete %1 subscribers").arg(count), this);
        layout->addWidget(confirm_box_);
    }
    auto* warning = new QLabel(
        QStringLiteral("⚠️ Hard delete will permanently remove all subscriber data including delivery history."),
        this);
    warning->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(text_tone_colour(TextTone::ERROR).name()).arg(scaled(11)));
    warning->setWordWrap(true);
    layout->addWidget(warning);

    auto* buttons = new QDialogButtonBox(this);
    delete_button_ = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::AcceptRole);
    delete_button_->setStyleSheet(QStringLiteral("QPushButton { background-color: #d32f2f; color: white; }"));
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // Without a tick box Delete works at once. With one, the button starts disabled, matching the
    // unticked box, and then follows its toggled signal.
    delete_button_->setEnabled(confirm_box_ == nullptr);
    if (confirm_box_)
        connect(confirm_box_, &QCheckBox::toggled, delete_button_, &QPushButton::setEnabled);
    connect(buttons, &QDialogButtonBox::accepted, this, &DeleteSubscriberDialog::on_delete);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Checks the box again, so that the rule holds even if this slot is reached by another way than
// the enabled button.
void DeleteSubscriberDialog::on_delete() {
    if (confirm_box_ && !confirm_box_->isChecked())
        return;
    logger.info(QStringLiteral("Deletion confirmed: %1 subscribers, mode=%2")
                    .arg(subscriber_ids_.size())
                    .arg(enum_value(DeleteMode::HARD)));
    // Emitted before accept(), so a directly connected receiver runs while the dialog is still
    // open.
    emit deletion_confirmed(DeleteRequest{subscriber_ids_, DeleteMode::HARD, true});
    accept();
}

} // namespace brevlon
