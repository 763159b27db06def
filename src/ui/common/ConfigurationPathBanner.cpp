#include "ui/common/ConfigurationPathBanner.h"

#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QHBoxLayout>
#include <QLabel>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.components.configuration_path_banner"));

ConfigurationPathBanner::ConfigurationPathBanner(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("configuration_path_banner"));
    setStyleSheet(QStringLiteral("QFrame#configuration_path_banner { background-color: #f8f9fa; "
                                 "border: 1px solid #e0e0e0; border-radius: %1px; }")
                      .arg(scaled(4)));
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(scaled(12), scaled(8), scaled(12), scaled(8));
    layout_->setSpacing(scaled(8));
    setMinimumHeight(scaled(40));
    rebuild();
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
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        delete item;
    }
    if (steps_.isEmpty()) {
        auto* hint = new QLabel(QString::fromLatin1(EMPTY_TEXT), this);
        hint->setStyleSheet(QStringLiteral("color: #999; font-style: italic; border: none; background: transparent;"));
        layout_->addWidget(hint);
        layout_->addStretch();
        return;
    }
    for (qsizetype i = 0; i < steps_.size(); ++i) {
        if (i > 0) {
            auto* arrow = new QLabel(QStringLiteral("→"), this);
            arrow->setStyleSheet(
                QStringLiteral("color: #999; font-size: %1px; border: none; background: transparent;").arg(scaled(14)));
            layout_->addWidget(arrow);
        }
        const PathStep& step = steps_.at(i);
        auto* label = new QLabel(step.name, this);
        label->setObjectName(step.completed ? QStringLiteral("completed_step") : QStringLiteral("pending_step"));
        label->setStyleSheet(step.completed ? QStringLiteral("color: #27ae60; font-weight: bold; font-size: 11pt; "
                                                             "border: none; background: transparent;")
                                            : QStringLiteral("color: #999; font-size: 11pt; border: none; "
                                                             "background: transparent;"));
        layout_->addWidget(label);
    }
    layout_->addStretch();
    logger.debug(QStringLiteral("ConfigurationPathBanner updated with %1 steps").arg(steps_.size()));
}

} // namespace brevlon
