/*
 * Gives wizard pages a common frame: a vertical layout that the add_ helpers fill from top to
 * bottom, a validity flag that signals its changes, and default enter and leave hooks that log the
 * title. Lengths and colours are computed once, when a page or label is built.
 */
#include "ui/wizards/BaseWizardStep.h"

#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.getting_started"));

BaseWizardStep::BaseWizardStep(const QString& title, const QString& description, bool optional, QWidget* parent)
    : QWidget(parent), title_(title), description_(description), optional_(optional) {
    // At font size 20 the margin of 20 becomes 25 and the spacing of 15 becomes 18.75, then 19.
    layout_ = new QVBoxLayout(this);
    const int margin = scaled(20);
    layout_->setContentsMargins(margin, margin, margin, margin);
    layout_->setSpacing(scaled(15));
}

void BaseWizardStep::set_valid(bool valid) {
    if (valid == valid_)
        return;
    // Stored before the signal, so a slot that calls is_valid() reads the new state. A step starts
    // invalid, so a first set_valid(false) emits nothing.
    valid_ = valid;
    emit validation_changed(valid);
}

void BaseWizardStep::on_enter() {
    logger.debug(QStringLiteral("Entering step: ") + title_);
}

void BaseWizardStep::on_leave() {
    logger.debug(QStringLiteral("Leaving step: ") + title_);
}

// The step owns the label as its parent; the returned pointer is for later changes and must not
// outlive the step.
QLabel* BaseWizardStep::add_heading(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("step_heading"));
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(18)));
    label->setWordWrap(true);
    layout_->addWidget(label);
    return label;
}

QLabel* BaseWizardStep::add_description(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setStyleSheet(muted_style(12));
    layout_->addWidget(label);
    return label;
}

QString BaseWizardStep::muted_style(int pixels) {
    // The theme's secondary tone: a fixed grey is unreadable on the dark theme.
    return QStringLiteral("color: %1; font-size: %2px;")
        .arg(text_tone_colour(TextTone::MUTED).name())
        .arg(scaled(pixels));
}

void BaseWizardStep::add_separator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout_->addWidget(line);
}

} // namespace brevlon
