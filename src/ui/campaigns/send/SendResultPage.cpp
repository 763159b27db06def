/*
 * Presents the outcome of a finished send: a verdict with icon and colour, the counters, and a
 * capped list of errors. The constructor builds the fixed parts and hides the unknown counter and
 * the error group; show_result then fills everything from one BatchResult. It can be called again,
 * because it sets each text anew and empties the error list before refilling it. error_lines reads
 * the list back from the labels in errors_layout_, so it reflects what is displayed rather than
 * the whole result.
 */
#include "ui/campaigns/send/SendResultPage.h"

#include "services/sending/BatchResult.h"
#include "ui/common/StatusIcon.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brevlon {

SendResultPage::SendResultPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(scaled(12));

    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setMinimumHeight(scaled(48));
    header_ = new QLabel(this);
    header_->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon_);
    layout->addWidget(header_);

    auto* summary = new QGroupBox(QStringLiteral("Summary"), this);
    auto* summary_layout = new QVBoxLayout(summary);
    sent_ = new QLabel(summary);
    failed_ = new QLabel(summary);
    retried_ = new QLabel(summary);
    retried_->setStyleSheet(tone_style(TextTone::MUTED));
    summary_layout->addWidget(sent_);
    summary_layout->addWidget(failed_);
    summary_layout->addWidget(retried_);
    unknown_ = new QLabel(summary);
    unknown_->setStyleSheet(QStringLiteral("color: #f39c12;"));
    unknown_->setVisible(false);
    summary_layout->addWidget(unknown_);
    layout->addWidget(summary);

    errors_group_ = new QGroupBox(QStringLiteral("Errors"), this);
    auto* errors_outer = new QVBoxLayout(errors_group_);
    auto* scroll = new QScrollArea(errors_group_);
    // Lets the content follow the width of the scroll area, so that long error lines wrap instead
    // of running out sideways.
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(scaled(150));
    auto* errors_content = new QWidget(scroll);
    errors_layout_ = new QVBoxLayout(errors_content);
    errors_layout_->setSpacing(scaled(2));
    // Comes after errors_content has its layout, as QScrollArea requires for the content to be
    // visible. The scroll area takes ownership of the widget.
    scroll->setWidget(errors_content);
    errors_outer->addWidget(scroll);
    errors_group_->hide();
    layout->addWidget(errors_group_);
    layout->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    close_button_ = new QPushButton(QStringLiteral("Close"), this);
    close_button_->setMinimumWidth(scaled(100));
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);
}

void SendResultPage::show_result(const BatchResult& result, bool failed_outright) {
    StatusIcon::Kind icon = StatusIcon::Kind::SUCCESS;
    QString title;
    QString colour;
    // A run that sent nothing and failed nothing (no sends left today,
    // stopped at once) leaves the campaign failed, so it must not read complete.
    if (failed_outright || (result.sent == 0 && result.failed == 0)) {
        icon = StatusIcon::Kind::ERROR;
        title = QStringLiteral("Send Failed");
        colour = QStringLiteral("#e74c3c");
    } else if (result.failed > 0 || result.unknown > 0) {
        icon = StatusIcon::Kind::WARNING;
        title = QStringLiteral("Send Completed with Errors");
        colour = QStringLiteral("#f39c12");
    } else {
        icon = StatusIcon::Kind::SUCCESS;
        title = QStringLiteral("Send Complete");
        colour = QStringLiteral("#27ae60");
    }
    icon_->setPixmap(StatusIcon::pixmap(icon, scaled(48), devicePixelRatioF()));
    // The icon is a bare picture, so the accessible name is what a screen reader can announce for
    // it.
    icon_->setAccessibleName(StatusIcon::accessible_name(icon));
    header_->setText(title);
    header_->setStyleSheet(
        QStringLiteral("font-size: %1px; font-weight: bold; color: %2;").arg(scaled(20)).arg(colour));

    sent_->setText(QStringLiteral("Successfully sent: %1").arg(result.sent));
    failed_->setText(QStringLiteral("Failed: %1").arg(result.failed));
    retried_->setText(QStringLiteral("Retried successfully: %1").arg(result.retried));
    unknown_->setText(QStringLiteral("Outcome unknown: %1").arg(result.unknown));
    unknown_->setVisible(result.unknown > 0);

    // Removes the lines of an earlier result along with the closing stretch, whose widget() is
    // null. Deleting a layout item leaves its widget alive, so the label is deleted separately.
    while (QLayoutItem* item = errors_layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The label needs no parent here: addWidget gives it to the widget that owns errors_layout_.
    // Plain text keeps angle brackets in an error message from being read as markup.
    auto add_line = [this](const QString& text) {
        auto* line = new QLabel(text);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setStyleSheet(QStringLiteral("color: #e74c3c;"));
        errors_layout_->addWidget(line);
    };
    // With 25 errors, the first 20 are listed and a last line says "... and 5 more errors"; with
    // exactly 20 that line is left out.
    const qsizetype shown = std::min<qsizetype>(result.errors.size(), MAX_ERRORS_SHOWN);
    for (qsizetype i = 0; i < shown; ++i)
        add_line(result.errors.at(i));
    if (result.errors.size() > MAX_ERRORS_SHOWN)
        add_line(QStringLiteral("... and %1 more errors").arg(result.errors.size() - MAX_ERRORS_SHOWN));
    // Added after the lines, so that a short list stays at the top of the scroll area.
    errors_layout_->addStretch();
    // Depends on the error texts, not on the failed counter: without texts the group stays hidden
    // even if messages failed.
    errors_group_->setVisible(!result.errors.isEmpty());
}

// The stretch has no widget, so the cast yields null and it is skipped. The "... and N more
// errors" line is a label like the others and is included: 25 errors return 21 lines.
QStringList SendResultPage::error_lines() const {
    QStringList lines;
    for (int i = 0; i < errors_layout_->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(errors_layout_->itemAt(i)->widget()))
            lines << label->text();
    return lines;
}

} // namespace brevlon
