/*
 * Moves the focus out of a field on the first Tab or Shift+Tab, by catching the key press before
 * the field sees it and walking the focus chain itself. Other events pass through untouched.
 */
#include "ui/common/SingleTabStop.h"

#include <QKeyEvent>
#include <QWidget>

namespace brevlon {
namespace {

bool takes_tab_focus(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && w->window() != nullptr;
}

} // namespace

void SingleTabStop::install(QWidget* field) {
    field->installEventFilter(new SingleTabStop(field));
}

bool SingleTabStop::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && !forward);
    if (!forward && !backward)
        return QObject::eventFilter(watched, event);
    auto* field = static_cast<QWidget*>(watched);
    QWidget* next = field;
    // The chain is circular, so the walk ends back at `field` if nothing else qualifies; the key
    // is swallowed even then. Descendants are skipped because a field's inner editor would hold
    // the focus inside it.
    do {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    } while (next != field &&
             (!takes_tab_focus(next) || next->window() != field->window() || field->isAncestorOf(next)));
    if (next != field)
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace brevlon
