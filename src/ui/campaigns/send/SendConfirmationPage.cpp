/*
 * Builds the page a user reads before starting a send and fills it through four show_ methods. The
 * constructor creates the labels, an empty check list and both buttons once; later calls replace
 * text, except show_checks, which tears down its rows and creates new ones. The show_ calls do not
 * depend on each other, so they can come in any order and be repeated. Neither button is connected
 * here: the owner reaches them through the accessors. check_rows_ remembers the labels of the
 * current rows so that check_texts can read them back.
 */
#include "ui/campaigns/send/SendConfirmationPage.h"

#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

SendConfirmationPage::SendConfirmationPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(scaled(12));

    auto* summary = new QGroupBox(QStringLiteral("Campaign Summary"), this);
    auto* summary_form = new QFormLayout(summary);
    name_label_ = new QLabel(summary);
    name_label_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    subject_label_ = new QLabel(summary);
    from_label_ = new QLabel(summary);
    // Plain text shows a name, subject or sender containing angle brackets or markup exactly as
    // given; with QLabel's default format it could be rendered as rich text.
    for (QLabel* label : {name_label_, subject_label_, from_label_}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    summary_form->addRow(QStringLiteral("Campaign:"), name_label_);
    summary_form->addRow(QStringLiteral("Subject:"), subject_label_);
    summary_form->addRow(QStringLiteral("From:"), from_label_);
    layout->addWidget(summary);

    auto* recipients = new QGroupBox(QStringLiteral("Recipients"), this);
    auto* recipients_layout = new QVBoxLayout(recipients);
    count_label_ = new QLabel(recipients);
    count_label_->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(16)));
    detail_label_ = new QLabel(recipients);
    detail_label_->setTextFormat(Qt::PlainText);
    detail_label_->setWordWrap(true);
    detail_label_->setStyleSheet(tone_style(TextTone::MUTED));
    recipients_layout->addWidget(count_label_);
    recipients_layout->addWidget(detail_label_);
    layout->addWidget(recipients);

    auto* checks = new QGroupBox(QStringLiteral("Pre-Send Checks"), this);
    // Kept as a member because show_checks fills it later; the group starts without rows.
    checks_layout_ = new QVBoxLayout(checks);
    layout->addWidget(checks);

    limit_warning_ = new QLabel(this);
    limit_warning_->setWordWrap(true);
    limit_warning_->setStyleSheet(QStringLiteral("color: #f39c12; background-color: #fef9e7; padding: %1px; "
                                                 "border-radius: %2px;")
                                      .arg(scaled(8))
                                      .arg(scaled(4)));
    // Hidden explicitly, so that showing the page does not reveal an empty coloured box before
    // show_limit_warning has supplied a text.
    limit_warning_->hide();
    layout->addWidget(limit_warning_);
    layout->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_button_->setMinimumWidth(scaled(100));
    send_button_ = new QPushButton(QStringLiteral("Send Now"), this);
    send_button_->setMinimumWidth(scaled(120));
    // The :disabled rule is needed because the green background set for the button would otherwise
    // also apply while show_checks keeps it disabled.
    send_button_->setStyleSheet(QStringLiteral("QPushButton { background-color: #27ae60; color: white; "
                                               "font-weight: bold; padding: %1px %2px; border-radius: %3px; }"
                                               "QPushButton:disabled { background-color: #bdc3c7; }")
                                    .arg(scaled(8))
                                    .arg(scaled(16))
                                    .arg(scaled(4)));
    buttons->addWidget(cancel_button_);
    buttons->addWidget(send_button_);
    layout->addLayout(buttons);
}

void SendConfirmationPage::show_summary(const QString& name, const QString& subject, const QString& from) {
    name_label_->setText(name);
    subject_label_->setText(subject.isEmpty() ? QStringLiteral("(No subject)") : subject);
    from_label_->setText(from);
}

void SendConfirmationPage::show_recipients(const QString& count_text, const QString& detail_text) {
    count_label_->setText(count_text);
    detail_label_->setText(detail_text);
}

void SendConfirmationPage::show_checks(const QList<PreSendCheck>& checks) {
    // Each row is a nested layout, and deleting a layout does not delete the widgets it places.
    // The inner loop therefore deletes the row's labels first; for the trailing stretch widget()
    // is null, and deleting null does nothing. The row layout is itself the item taken from
    // checks_layout_, so deleting the item frees it.
    while (QLayoutItem* item = checks_layout_->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* child = row->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        }
        delete item->widget();
        delete item;
    }
    // The pairs still point at the labels deleted above, so they must go before new rows are
    // appended.
    check_rows_.clear();
    for (const PreSendCheck& check : checks) {
        // Created without a parent; addLayout below hands the row to checks_layout_ and moves its
        // labels into the group box.
        auto* row = new QHBoxLayout();
        auto* mark = new QLabel(check.passed ? QStringLiteral("\u2713") : QStringLiteral("\u2717"), this);
        mark->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;")
                                .arg(check.passed ? QStringLiteral("#27ae60") : QStringLiteral("#e74c3c")));
        auto* label = new QLabel(check.label, this);
        if (!check.passed)
            label->setStyleSheet(QStringLiteral("color: #e74c3c;"));
        row->addWidget(mark);
        row->addWidget(label);
        QLabel* reason = nullptr;
        if (!check.passed) {
            // Beside the check while short; a long one (a list of unfilled
            // fields) is cut with "…" and shown whole in its tooltip, so the
            // dialog never grows past the screen.
            const auto REASON_SHOWN = static_cast<qsizetype>(std::max(30.0, 70.0 / scale_factor()));
            // The limit counts the "- " prefix. At scale factor 1.0 it is 70: a 68-character
            // reason makes 70 and is shown whole, while one of 69 makes 71 and becomes 69
            // characters plus the ellipsis. At 2.0 the limit is 35, and at 2.5 the computed 28 is
            // raised to 30.
            const QString text = QStringLiteral("- ") + check.reason;
            reason = new QLabel(text.size() > REASON_SHOWN ? text.left(REASON_SHOWN - 1) + QChar(0x2026) : text, this);
            reason->setTextFormat(Qt::PlainText);
            // The tooltip is also the only place the uncut reason is stored; check_texts reads it
            // from there.
            reason->setToolTip(check.reason);
            reason->setStyleSheet(tone_style(TextTone::MUTED));
            row->addWidget(reason);
        }
        row->addStretch();
        checks_layout_->addLayout(row);
        // For a passed check the second pointer stays null, which is how check_texts tells the two
        // kinds of row apart.
        check_rows_.append(qMakePair(label, reason));
    }
    send_button_->setEnabled(PreSendCheck::all_passed(checks));
}

void SendConfirmationPage::show_limit_warning(const QString& text) {
    limit_warning_->setText(text);
    limit_warning_->setVisible(!text.isEmpty());
}

// Returns the full reason, not the shortened one on screen: a 100-character reason at scale 1.0 is
// displayed as 70 characters but returned as 102, prefix included. A passed check gets an empty
// second string.
QList<QPair<QString, QString>> SendConfirmationPage::check_texts() const {
    QList<QPair<QString, QString>> texts;
    for (const auto& [label, reason] : check_rows_)
        texts.append(qMakePair(label->text(), reason ? QStringLiteral("- ") + reason->toolTip() : QString()));
    return texts;
}

} // namespace brevlon
