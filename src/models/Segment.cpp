/*
 * Keeps a segment's settings, its ordered rules and its cached subscriber count. Both set_rules
 * and add_rule maintain ascending rule order, and add_rule depends on that order to find the
 * insertion point. The count and its calculation time are set and cleared as a pair by
 * update_count and clear_count. Rules are not part of the segment's row or of to_dict.
 */
#include "models/Segment.h"

#include "models/ValidationError.h"
#include "utils/DateTimeText.h"

#include <algorithm>

namespace brevlon {

Segment::Segment(const QString& name, const QString& description, SegmentCombineOperator combine_operator,
                 bool is_active)
    : description_(description), is_active_(is_active) {
    set_name(name);
    set_combine_operator(combine_operator);
}

// Checks and stores the trimmed text: "  Buyers " becomes "Buyers", and a name of spaces only
// throws and leaves the old one.
void Segment::set_name(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        throw ValidationError(QStringLiteral("Segment name is required"));
    name_ = trimmed;
}

void Segment::set_combine_operator(const QString& value) {
    if (!enum_from_value<SegmentCombineOperator>(value))
        throw ValidationError(QStringLiteral("Invalid combine operator: %1").arg(value));
    combine_operator_ = value;
}

// Takes the vector by value, so sorting works on this method's own copy and not on the caller's.
void Segment::set_rules(std::vector<SegmentRule> rules) {
    std::stable_sort(rules.begin(), rules.end(),
                     [](const SegmentRule& a, const SegmentRule& b) { return a.order() < b.order(); });
    rules_ = std::move(rules);
}

SegmentRule& Segment::add_rule(SegmentField field, SegmentOperator op, const QJsonValue& value,
                               std::optional<int> order) {
    return add_rule(enum_value(field), enum_value(op), value, order);
}

SegmentRule& Segment::add_rule(const QString& field, const QString& op, const QJsonValue& value,
                               std::optional<int> order) {
    // With rules at 0, 1 and 2 and no order given, the new rule gets 3. The constructor checks
    // field and operator before rules_ is touched, so a throw leaves the list unchanged. The
    // segment id is copied now and does not follow a later change.
    SegmentRule rule(id_, field, op, value, order.value_or(static_cast<int>(rules_.size())));
    // Finds the first rule with a greater order, so an equal one goes last: adding order 1 to 0,
    // 1, 1, 2 inserts at index 3. The binary search needs rules_ sorted, so changing an order in
    // place calls for set_rules afterwards.
    const auto at = std::upper_bound(rules_.begin(), rules_.end(), rule.order(),
                                     [](int position, const SegmentRule& r) { return position < r.order(); });
    return *rules_.insert(at, std::move(rule));
}

void Segment::update_count(qint64 count) {
    subscriber_count_ = count;
    last_calculated_at_ = utc_now();
}

// Drops the time too, so no calculation date remains for a count that is unknown.
void Segment::clear_count() {
    subscriber_count_.reset();
    last_calculated_at_.reset();
}

QVariantMap Segment::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("name"), name_);
    map.insert(QStringLiteral("description"), text_or_null(description_));
    map.insert(QStringLiteral("combine_operator"), combine_operator_);
    map.insert(QStringLiteral("is_active"), is_active_);
    map.insert(QStringLiteral("subscriber_count"), id_or_null(subscriber_count_));
    map.insert(QStringLiteral("last_calculated_at"), iso_or_null(last_calculated_at_));
    return map;
}

const QStringList& Segment::columns() {
    static const QStringList cols{
        QStringLiteral("name"),      QStringLiteral("description"),      QStringLiteral("combine_operator"),
        QStringLiteral("is_active"), QStringLiteral("subscriber_count"), QStringLiteral("last_calculated_at")};
    return cols;
}

QVariantList Segment::column_values() const {
    return {name_,
            text_or_null(description_),
            combine_operator_,
            is_active_ ? 1 : 0,
            id_or_null(subscriber_count_),
            time_or_null(last_calculated_at_)};
}

// Offsets follow columns(). Name and operator are taken as stored, without the setters' checks.
void Segment::load_columns(const Statement& row, int first) {
    name_ = row.text(first);
    description_ = text_at(row, first + 1);
    combine_operator_ = row.text(first + 2);
    is_active_ = row.int64(first + 3) != 0;
    subscriber_count_ = id_at(row, first + 4);
    last_calculated_at_ = time_at(row, first + 5);
    // Rules held from before may belong to another row, so they are dropped; the new ones are set
    // separately.
    rules_.clear();
}

} // namespace brevlon
