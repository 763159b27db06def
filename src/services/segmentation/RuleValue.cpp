/*
 * Builds tagged values from C++ and JSON data and turns them back into text or QVariant. The
 * factories set the kind together with the one member that holds its content, and the readers
 * switch on the kind to find it. Bool shares the integer member with Int, and Object shares the
 * text member with Text. There are no setters, so the cached lower-cased text needs no
 * invalidation.
 */
#include "services/segmentation/RuleValue.h"

#include "utils/DateTimeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace brevlon {

RuleValue RuleValue::boolean(bool value) {
    RuleValue v;
    v.kind_ = Kind::Bool;
    v.int_ = value ? 1 : 0;
    return v;
}

RuleValue RuleValue::integer(qint64 value) {
    RuleValue v;
    v.kind_ = Kind::Int;
    v.int_ = value;
    return v;
}

RuleValue RuleValue::real(double value) {
    RuleValue v;
    v.kind_ = Kind::Real;
    v.real_ = value;
    return v;
}

// An empty but non-null string stays Text, so a blank value and a missing one remain different for
// the comparisons.
RuleValue RuleValue::text(const QString& value) {
    RuleValue v;
    if (value.isNull())
        return v;
    v.kind_ = Kind::Text;
    v.text_ = value;
    return v;
}

// A missing and an invalid date-time both become Null, so a value of kind DateTime holds a valid
// one.
RuleValue RuleValue::date_time(const std::optional<QDateTime>& value) {
    RuleValue v;
    if (!value || !value->isValid())
        return v;
    v.kind_ = Kind::DateTime;
    v.date_time_ = *value;
    return v;
}

// An empty list is still a List and not Null.
RuleValue RuleValue::list(std::vector<RuleValue> items) {
    RuleValue v;
    v.kind_ = Kind::List;
    v.items_ = std::move(items);
    return v;
}

RuleValue RuleValue::text_list(const QStringList& items) {
    std::vector<RuleValue> values;
    values.reserve(static_cast<size_t>(items.size()));
    // Goes through text(), so a null string in the list becomes a Null item.
    for (const QString& item : items)
        values.push_back(text(item));
    return list(std::move(values));
}

RuleValue RuleValue::from_json(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return boolean(value.toBool());
    case QJsonValue::Double: {
        // Integers keep exact values; toVariant tells the two apart.
        const QVariant v = value.toVariant();
        // Going through double would round integers above 2^53: 9007199254740993 would become
        // 9007199254740992 and match the wrong number.
        if (v.typeId() == QMetaType::LongLong)
            return integer(v.toLongLong());
        return real(value.toDouble());
    }
    case QJsonValue::String:
        return text(value.toString());
    case QJsonValue::Array: {
        std::vector<RuleValue> items;
        // Recursive, so nested arrays keep their structure and each item its own kind.
        for (const QJsonValue& item : value.toArray())
            items.push_back(from_json(item));
        return list(std::move(items));
    }
    case QJsonValue::Object: {
        RuleValue v;
        v.kind_ = Kind::Object;
        // Compact output has no optional white space, so the source's formatting does not affect
        // comparisons.
        v.text_ = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        return v;
    }
    // JSON null and undefined both become Null.
    default:
        return RuleValue();
    }
}

// The first call fills the cache although the method is const, so threads sharing one value need
// their own locking. A separate flag is used because an empty result is valid too. The benefit
// comes from a rule's expected value, which is tested against many subscribers.
const QString& RuleValue::lower_text() const {
    if (!lower_ready_) {
        lower_ = text_form().toLower();
        lower_ready_ = true;
    }
    return lower_;
}

QString RuleValue::text_form() const {
    switch (kind_) {
    case Kind::Null:
        return QString();
    case Kind::Bool:
        return int_ ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int:
        return QString::number(int_);
    case Kind::Real:
        // Uses the fewest digits that read back as the same double, so 0.1 gives "0.1".
        return QString::number(real_, 'g', QLocale::FloatingPointShortest);
    case Kind::Text:
    case Kind::Object:
        return text_;
    case Kind::DateTime:
        return to_iso_text(date_time_);
    case Kind::List: {
        QStringList parts;
        // Nested lists lose their brackets and null items leave a gap: [1, [2, 3]] gives "1,2,3"
        // and ["a", null, "b"] gives "a,,b".
        for (const RuleValue& item : items_)
            parts << item.text_form();
        return parts.join(QLatin1Char(','));
    }
    }
    return QString();
}

QVariant RuleValue::to_variant() const {
    switch (kind_) {
    case Kind::Null:
        return QVariant();
    case Kind::Bool:
        return QVariant(int_ != 0);
    case Kind::Int:
        return QVariant(static_cast<qlonglong>(int_));
    case Kind::Real:
        return QVariant(real_);
    case Kind::Text:
    case Kind::Object:
        return QVariant(text_);
    case Kind::DateTime:
        return QVariant(date_time_);
    case Kind::List: {
        bool all_text = true;
        QVariantList out;
        for (const RuleValue& item : items_) {
            // One item of another kind is enough to return the QVariantList. An empty list leaves
            // the flag true and comes out as an empty QStringList.
            all_text = all_text && item.kind_ == Kind::Text;
            out << item.to_variant();
        }
        if (!all_text)
            return out;
        QStringList texts;
        for (const RuleValue& item : items_)
            texts << item.text_;
        return texts;
    }
    }
    return QVariant();
}

QString RuleValue::kind_name() const {
    switch (kind_) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return QStringLiteral("boolean");
    case Kind::Int:
        return QStringLiteral("integer");
    case Kind::Real:
        return QStringLiteral("real");
    case Kind::Text:
        return QStringLiteral("text");
    case Kind::DateTime:
        return QStringLiteral("date-time");
    case Kind::List:
        return QStringLiteral("list");
    case Kind::Object:
        return QStringLiteral("object");
    }
    return QString();
}

} // namespace brevlon
