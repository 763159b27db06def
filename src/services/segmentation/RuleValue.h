#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <vector>

namespace brevlon {

// A value a segment rule compares: a subscriber's field value or the rule's
// decoded JSON value. Keeps the kind apart (a number is never a text), which
// the comparisons depend on.
class RuleValue {
  public:
    enum class Kind { Null, Bool, Int, Real, Text, DateTime, List, Object };

    RuleValue() = default;
    static RuleValue boolean(bool value);
    static RuleValue integer(qint64 value);
    static RuleValue real(double value);
    static RuleValue text(const QString& value); // a null QString gives Null
    static RuleValue date_time(const std::optional<QDateTime>& value);
    static RuleValue list(std::vector<RuleValue> items);
    static RuleValue text_list(const QStringList& items);
    static RuleValue from_json(const QJsonValue& value);

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_number() const { return kind_ == Kind::Bool || kind_ == Kind::Int || kind_ == Kind::Real; }
    bool as_bool() const { return int_ != 0; }
    qint64 as_int() const { return int_; }
    double as_real() const { return kind_ == Kind::Real ? real_ : static_cast<double>(int_); }
    const QString& as_text() const { return text_; }
    // Lower-cased text form, computed once.
    const QString& lower_text() const;
    const QDateTime& as_date_time() const { return date_time_; }
    const std::vector<RuleValue>& items() const { return items_; }

    // The text form used where values are "taken as text": texts as they are,
    // integers and reals in shortest form, true/false, ISO 8601 date-times,
    // lists as their items joined by ",", objects as JSON.
    QString text_form() const;
    // For results and logs: null, bool, qlonglong, double, QString, QDateTime, QStringList or QVariantList.
    QVariant to_variant() const;
    QString kind_name() const;

  private:
    Kind kind_ = Kind::Null;
    qint64 int_ = 0;
    double real_ = 0;
    QString text_;
    QDateTime date_time_;
    std::vector<RuleValue> items_;
    mutable QString lower_;
    mutable bool lower_ready_ = false;
};

} // namespace brevlon
