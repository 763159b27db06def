#pragma once

#include "models/RecurrenceType.h"

#include <QWidget>

#include <map>
#include <vector>

class QButtonGroup;
class QLabel;
class QRadioButton;

namespace brevlon {

// Five exclusive choices, from "Send Once" to "Monthly", with a description
// of the chosen one.
class RecurrenceWidget : public QWidget {
    Q_OBJECT

  public:
    explicit RecurrenceWidget(bool show_description = true, QWidget* parent = nullptr);

    RecurrenceType recurrence() const { return recurrence_; }
    // Selects without emitting.
    void set_recurrence(RecurrenceType recurrence);
    void set_enabled_recurrences(const std::vector<RecurrenceType>& enabled);
    QRadioButton* button(RecurrenceType recurrence) const { return buttons_.at(recurrence); }
    QString description_text() const;

  signals:
    void recurrence_changed(brevlon::RecurrenceType recurrence);

  private:
    void update_description();

    std::map<RecurrenceType, QRadioButton*> buttons_;
    QButtonGroup* group_;
    QLabel* description_ = nullptr;
    RecurrenceType recurrence_ = RecurrenceType::ONCE;
};

} // namespace brevlon
