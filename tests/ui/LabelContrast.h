#pragma once

#include "ui/theme/TextTone.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// The contrast of the labels under a widget against what is behind them,
// worked out from the palettes and style sheets the widgets end up with.
// Header-only: the shared test support has no widgets.
namespace label_contrast {

// The colour behind `widget`: the nearest widget, itself included, that
// paints its own opaque background.
inline QColor background_of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const bool paints = w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground) ||
                            w->styleSheet().contains(QLatin1String("background-color")) || w->isWindow();
        if (!paints)
            continue;
        const QColor colour = w->palette().color(w->backgroundRole());
        if (colour.alpha() == 255)
            return colour;
    }
    return QApplication::palette().color(QPalette::Window);
}

// "object name or text (colour on background): ratio" for every visible
// label under `root` below 4.5:1. Disabled labels count when asked: a value
// greyed for "no data" must still be read.
inline QStringList unreadable_labels(QWidget* root, bool with_disabled = false) {
    QStringList found;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty() || (!with_disabled && !label->isEnabled()))
            continue;
        label->ensurePolished();
        const QColor background = background_of(label);
        // The palette's current group follows the label's enabled state.
        QList<QColor> colours{label->palette().color(label->foregroundRole())};
        if (label->text().contains(QLatin1String("<a ")))
            colours << label->palette().color(QPalette::Link);
        for (const QColor& colour : colours) {
            const double ratio = brevlon::contrast_ratio(colour, background);
            if (ratio < 4.5)
                found << QStringLiteral("%1 (%2 on %3): %4")
                             .arg(label->objectName().isEmpty() ? label->text().left(40) : label->objectName(),
                                  colour.name(), background.name())
                             .arg(ratio, 0, 'f', 2);
        }
    }
    found.removeDuplicates();
    return found;
}

} // namespace label_contrast
