/*
 * Forwards recurrence reads and writes to one inner RecurrenceWidget, so the box keeps no choice
 * of its own.
 */
#pragma once

#include "ui/scheduling/RecurrenceWidget.h"

#include <QGroupBox>

namespace brevlon {

// A RecurrenceWidget in a titled group box.
class RecurrenceWidgetGroup : public QGroupBox {
    Q_OBJECT

  public:
    explicit RecurrenceWidgetGroup(const QString& title = QStringLiteral("Recurrence"), bool show_description = true,
                                   QWidget* parent = nullptr);

    RecurrenceWidget* widget() const { return widget_; }
    RecurrenceType recurrence() const { return widget_->recurrence(); }
    void set_recurrence(RecurrenceType recurrence) { widget_->set_recurrence(recurrence); }
    void set_enabled_recurrences(const std::vector<RecurrenceType>& enabled) {
        widget_->set_enabled_recurrences(enabled);
    }

  signals:
    void recurrence_changed(brevlon::RecurrenceType recurrence);

  private:
    // Set once in the constructor as a Qt child and deleted with the box, so the forwarding
    // methods use it without a null check.
    RecurrenceWidget* widget_;
};

} // namespace brevlon
