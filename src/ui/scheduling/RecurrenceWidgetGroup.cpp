/*
 * Wraps a RecurrenceWidget in a titled box: the constructor creates it as a child, lays it out and
 * passes its change signal on.
 */
#include "ui/scheduling/RecurrenceWidgetGroup.h"

#include <QVBoxLayout>

namespace brevlon {

RecurrenceWidgetGroup::RecurrenceWidgetGroup(const QString& title, bool show_description, QWidget* parent)
    : QGroupBox(title, parent), widget_(new RecurrenceWidget(show_description, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(widget_);
    connect(widget_, &RecurrenceWidget::recurrence_changed, this, &RecurrenceWidgetGroup::recurrence_changed);
}

} // namespace brevlon
