/*
 * Checks a rule's field and operator and keeps its value as JSON text, so one column can hold a
 * string, number, list or other JSON value. Input passes through set_field, set_op and set_value;
 * rows loaded from the database bypass them. The value is parsed only when get_value or to_dict
 * asks for it, so bad stored text shows up there and not on loading.
 */
#include "models/SegmentRule.h"

#include "models/ValidationError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

namespace brevlon {

// The segment id may be empty, and order is taken as given; sorting among other rules is the
// segment's work.
SegmentRule::SegmentRule(std::optional<qint64> segment_id, const QString& field, const QString& op,
                         const QJsonValue& value, int order)
    : segment_id_(segment_id), order_(order) {
    set_field(field);
    set_op(op);
    set_value(value);
}

SegmentRule::SegmentRule(std::optional<qint64> segment_id, SegmentField field, SegmentOperator op,
                         const QJsonValue& value, int order)
    : SegmentRule(segment_id, enum_value(field), enum_value(op), value, order) {}

void SegmentRule::set_field(const QString& value) {
    if (!enum_from_value<SegmentField>(value))
        throw ValidationError(QStringLiteral("Invalid segment field: %1").arg(value));
    field_ = value;
}

void SegmentRule::set_op(const QString& value) {
    if (!enum_from_value<SegmentOperator>(value))
        throw ValidationError(QStringLiteral("Invalid segment operator: %1").arg(value));
    operator_ = value;
}

// QJsonDocument only holds arrays and objects, so scalars travel inside a one-item array.
QString SegmentRule::encode_value(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return QString();
    // The compact form puts nothing outside the two brackets, so cutting one character from each
    // end leaves the value: 5 becomes [5] and then 5, and the list [1,2] becomes [[1,2]] and then
    // [1,2].
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

QJsonValue SegmentRule::decode_value(const QString& text) {
    if (text.isNull())
        return QJsonValue(QJsonValue::Null);
    QJsonParseError error;
    // Puts back the brackets that encode_value removed.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArrayLiteral("[") + text.toUtf8() + QByteArrayLiteral("]"), &error);
    // Exactly one item must come out. The text 1,2 parses as a valid array but holds two items, so
    // it is rejected.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw std::invalid_argument(QStringLiteral("Invalid JSON value: %1").arg(text).toStdString());
    return doc.array().first();
}

QJsonValue SegmentRule::get_value() const {
    return decode_value(value_json_);
}

void SegmentRule::set_value(const QJsonValue& value) {
    value_json_ = encode_value(value);
}

QVariantMap SegmentRule::to_dict() const {
    QVariantMap map;
    map.insert(QStringLiteral("id"), id_or_null(id_));
    map.insert(QStringLiteral("field"), field_);
    map.insert(QStringLiteral("operator"), operator_);
    map.insert(QStringLiteral("value"), get_value().toVariant());
    map.insert(QStringLiteral("order"), order_);
    return map;
}

const QStringList& SegmentRule::columns() {
    // "order" is an SQL keyword.
    static const QStringList cols{QStringLiteral("segment_id"), QStringLiteral("field"), QStringLiteral("operator"),
                                  QStringLiteral("value_json"), QStringLiteral("\"order\"")};
    return cols;
}

QVariantList SegmentRule::column_values() const {
    return {id_or_null(segment_id_), field_, operator_, text_or_null(value_json_), order_};
}

// An unknown field or operator loads without an exception; get_field or get_operator then returns
// empty.
void SegmentRule::load_columns(const Statement& row, int first) {
    segment_id_ = id_at(row, first);
    field_ = row.text(first + 1);
    operator_ = row.text(first + 2);
    value_json_ = text_at(row, first + 3);
    order_ = static_cast<int>(row.int64(first + 4));
}

} // namespace brevlon
