#pragma once

#include "models/SegmentField.h"
#include "models/SegmentOperator.h"

#include <QJsonValue>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace brevlon {

// One rule of a segment: field, operator and the value that operator needs.
// Rates are shown in percent and given back as the fractions the rule engine
// compares; counts and day numbers are whole numbers.
class RuleBuilderWidget : public QWidget {
    Q_OBJECT

  public:
    explicit RuleBuilderWidget(QWidget* parent = nullptr, bool show_remove_button = true);

    std::optional<SegmentField> get_field() const;
    std::optional<SegmentOperator> get_operator() const;
    // Null for operators without a value; a number for the number box; else the text as typed.
    QJsonValue get_value() const;
    void set_rule(SegmentField field, SegmentOperator op, const QJsonValue& value = QJsonValue());
    // "field", "operator" (stored values, or null) and "value".
    QVariantMap to_dict() const;
    bool is_valid() const;
    // Why the rule is not valid, for the message that names it; empty when it is.
    QString problem() const;

    QComboBox* field_box() const { return field_box_; }
    QComboBox* operator_box() const { return operator_box_; }
    QLineEdit* text_input() const { return text_input_; }
    QDoubleSpinBox* number_input() const { return number_input_; }
    QPushButton* remove_button() const { return remove_button_; }

  signals:
    void changed();
    void remove_requested();

  private:
    void on_field_changed();
    void on_operator_changed();

    QComboBox* field_box_ = nullptr;
    QComboBox* operator_box_ = nullptr;
    QLineEdit* text_input_ = nullptr;
    QDoubleSpinBox* number_input_ = nullptr;
    QPushButton* remove_button_ = nullptr;
};

} // namespace brevlon
