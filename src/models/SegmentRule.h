#pragma once

#include "models/Record.h"
#include "models/SegmentField.h"
#include "models/SegmentOperator.h"

#include <QJsonValue>

namespace brevlon {

// One condition of a segment: a subscriber field, a comparison and a value
// kept as JSON text.
class SegmentRule : public Record {
  public:
    SegmentRule() = default;
    // Runs the field and operator checks. Throws ValidationError.
    SegmentRule(std::optional<qint64> segment_id, const QString& field, const QString& op,
                const QJsonValue& value = QJsonValue(), int order = 0);
    SegmentRule(std::optional<qint64> segment_id, SegmentField field, SegmentOperator op,
                const QJsonValue& value = QJsonValue(), int order = 0);

    const std::optional<qint64>& segment_id() const { return segment_id_; }
    void set_segment_id(const std::optional<qint64>& value) { segment_id_ = value; }
    const QString& field() const { return field_; }
    void set_field(SegmentField value) { field_ = enum_value(value); }
    void set_field(const QString& value);
    // The stored operator value ("operator" is a C++ keyword).
    const QString& op() const { return operator_; }
    void set_op(SegmentOperator value) { operator_ = enum_value(value); }
    void set_op(const QString& value);
    // Null when the rule has no value.
    const QString& value_json() const { return value_json_; }
    void set_value_json(const QString& value) { value_json_ = value; }
    int order() const { return order_; }
    void set_order(int value) { order_ = value; }

    // Empty when a stored value is not one of the enumeration (rows are loaded unchecked).
    std::optional<SegmentField> get_field() const { return enum_from_value<SegmentField>(field_); }
    std::optional<SegmentOperator> get_operator() const { return enum_from_value<SegmentOperator>(operator_); }
    // The decoded value; Null when value_json is null. Throws std::invalid_argument for text that is not JSON.
    QJsonValue get_value() const;
    // Null and Undefined store null.
    void set_value(const QJsonValue& value);

    // "id", "field", "operator", "value" (decoded; throws like get_value) and "order".
    QVariantMap to_dict() const;

    // JSON text of any JSON value, scalars included; a null QString for Null/Undefined.
    static QString encode_value(const QJsonValue& value);
    static QJsonValue decode_value(const QString& text);

    static QString type_name() { return QStringLiteral("SegmentRule"); }
    static QString table_name() { return QStringLiteral("segment_rules"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    std::optional<qint64> segment_id_;
    QString field_;
    QString operator_;
    QString value_json_;
    int order_ = 0;
};

} // namespace brevlon
