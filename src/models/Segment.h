#pragma once

#include "models/Record.h"
#include "models/SegmentCombineOperator.h"
#include "models/SegmentRule.h"

#include <vector>

namespace brevlon {

// A named group of subscribers defined by rules joined with AND or OR, with
// a cached member count. Its rules are held in memory, in ascending order;
// the segment repository loads them with the segment.
class Segment : public Record {
  public:
    Segment() = default;
    // Runs the name and combine-operator checks. Throws ValidationError.
    explicit Segment(const QString& name, const QString& description = QString(),
                     SegmentCombineOperator combine_operator = SegmentCombineOperator::AND, bool is_active = true);

    const QString& name() const { return name_; }
    void set_name(const QString& value);
    const QString& description() const { return description_; }
    void set_description(const QString& value) { description_ = value; }
    const QString& combine_operator() const { return combine_operator_; }
    void set_combine_operator(SegmentCombineOperator value) { combine_operator_ = enum_value(value); }
    void set_combine_operator(const QString& value);
    bool is_active() const { return is_active_; }
    void set_is_active(bool value) { is_active_ = value; }
    const std::optional<qint64>& subscriber_count() const { return subscriber_count_; }
    void set_subscriber_count(const std::optional<qint64>& value) { subscriber_count_ = value; }
    const std::optional<QDateTime>& last_calculated_at() const { return last_calculated_at_; }
    void set_last_calculated_at(const std::optional<QDateTime>& value) { last_calculated_at_ = value; }

    // Empty when the stored value is neither "and" nor "or".
    std::optional<SegmentCombineOperator> get_combine_operator() const {
        return enum_from_value<SegmentCombineOperator>(combine_operator_);
    }

    const std::vector<SegmentRule>& rules() const { return rules_; }
    // Keeps them sorted by order (stable, so equal orders keep their sequence).
    void set_rules(std::vector<SegmentRule> rules);
    // Builds an unsaved rule for this segment at the given position, or after
    // the current rules, and keeps it among the rules. The reference lives
    // until the rules change again; the caller saves the rule.
    SegmentRule& add_rule(SegmentField field, SegmentOperator op, const QJsonValue& value = QJsonValue(),
                          std::optional<int> order = std::nullopt);
    SegmentRule& add_rule(const QString& field, const QString& op, const QJsonValue& value = QJsonValue(),
                          std::optional<int> order = std::nullopt);

    void update_count(qint64 count);
    // Unknown count: the rules changed since it was computed.
    void clear_count();

    QVariantMap to_dict() const;

    static QString type_name() { return QStringLiteral("Segment"); }
    static QString table_name() { return QStringLiteral("segments"); }
    static const QStringList& columns();
    QVariantList column_values() const;
    void load_columns(const Statement& row, int first);

  private:
    QString name_;
    QString description_;
    QString combine_operator_ = QStringLiteral("and");
    bool is_active_ = true;
    std::optional<qint64> subscriber_count_;
    std::optional<QDateTime> last_calculated_at_;
    std::vector<SegmentRule> rules_;
};

} // namespace brevlon
