#include "ui/common/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace brevlon {

void WheelGuard::install(QWidget* root) {
    auto* guard = new WheelGuard(root);
    QList<QWidget*> guarded;
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>())
        guarded << box;
    for (QComboBox* box : root->findChildren<QComboBox*>())
        guarded << box;
    for (QWidget* widget : guarded) {
        // A wheel turn must not give the focus either, or the next one would change the value.
        widget->setFocusPolicy(Qt::StrongFocus);
        widget->installEventFilter(guard);
    }
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && !widget->hasFocus()) {
            // The page scrolls instead, as if the field were not there.
            for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
                if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
                    QCoreApplication::sendEvent(area->viewport(), event);
                    break;
                }
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace brevlon
