/*
 * Draws a list of steps as labels joined by arrows, or a hint when there are none. steps_ is the
 * only state: set_path_steps and clear_path change it and call rebuild, which discards all labels
 * and creates them again from it. The style callback also calls rebuild, so the stored steps are
 * what lets the banner redraw itself at new sizes.
 */
#include "ui/common/ConfigurationPathBanner.h"

#include "ui/theme/ScaledStyle.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QHBoxLayout>
#include <QLabel>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.components.configuration_path_banner"));

namespace {

// The banner keeps its light background in every theme, so its texts take
// the light theme's tones.
QString muted_colour() {
    return text_tone_colour(TextTone::MUTED, false).name();
}

} // namespace

ConfigurationPathBanner::ConfigurationPathBanner(QWidget* parent) : QFrame(parent) {
    // The style sheet selects the frame by this name. QLabel derives from QFrame, so a plain
    // QFrame selector would also put the border and background on the labels.
    setObjectName(QStringLiteral("configuration_path_banner"));
    // Must exist before set_scaled_style is given the callback, which uses it.
    layout_ = new QHBoxLayout(this);
    // The steps' sizes are computed as they are built: they are built again.
    set_scaled_style(this, [this] {
        layout_->setContentsMargins(scaled(12), scaled(8), scaled(12), scaled(8));
        layout_->setSpacing(scaled(8));
        setMinimumHeight(scaled(40));
        rebuild();
        return QStringLiteral("QFrame#configuration_path_banner { background-color: #f8f9fa; "
                              "border: 1px solid #e0e0e0; border-radius: %1px; }")
            .arg(scaled(4));
    });
}

void ConfigurationPathBanner::set_path_steps(const QList<PathStep>& steps) {
    steps_ = steps;
    rebuild();
}

void ConfigurationPathBanner::clear_path() {
    steps_.clear();
    rebuild();
}

void ConfigurationPathBanner::rebuild() {
    // Deleting a layout item does not delete its widget, so old labels are deleted first;
    // otherwise they would remain as children of the banner.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        delete item;
    }
    // This also covers the first build, when no steps have been set yet.
    if (steps_.isEmpty()) {
        auto* hint = new QLabel(QString::fromLatin1(EMPTY_TEXT), this);
        hint->setStyleSheet(QStringLiteral("color: %1; font-style: italic; border: none; background: transparent;")
                                .arg(muted_colour()));
        layout_->addWidget(hint);
        layout_->addStretch();
        return;
    }
    for (qsizetype i = 0; i < steps_.size(); ++i) {
        // An arrow goes before each step but the first, so three steps give two arrows and five
        // labels.
        if (i > 0) {
            auto* arrow = new QLabel(QStringLiteral("→"), this);
            arrow->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; border: none; background: transparent;")
                                     .arg(muted_colour())
                                     .arg(scaled(14)));
            layout_->addWidget(arrow);
        }
        const PathStep& step = steps_.at(i);
        auto* label = new QLabel(step.name, this);
        // The name tells a step's state, not which step it is: several labels can share it.
        label->setObjectName(step.completed ? QStringLiteral("completed_step") : QStringLiteral("pending_step"));
        // The step size follows the application's font like every other length.
        label->setStyleSheet(
            step.completed
                ? QStringLiteral(
                      "color: %1; font-weight: bold; font-size: %2px; border: none; background: transparent;")
                      .arg(text_tone_colour(TextTone::SUCCESS, false).name())
                      .arg(scaled(15))
                : QStringLiteral("color: %1; font-size: %2px; border: none; background: transparent;")
                      .arg(muted_colour())
                      .arg(scaled(15)));
        layout_->addWidget(label);
    }
    // Takes up the spare width, keeping the steps together at the start of the row.
    layout_->addStretch();
    logger.debug(QStringLiteral("ConfigurationPathBanner updated with %1 steps").arg(steps_.size()));
}

} // namespace brevlon
