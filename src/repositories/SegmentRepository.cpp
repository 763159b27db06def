#include "repositories/SegmentRepository.h"

#include "models/ValidationError.h"

namespace brevlon {

static const Logger service_logger = Logger::module(QStringLiteral("repositories.segment_repository"));

namespace {

std::optional<qint64> positive(std::optional<qint64> limit) {
    return limit && *limit > 0 ? limit : std::nullopt;
}

// The value as the debug log shows it: texts bare, null as None, the rest as JSON.
QString shown(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("None");
    if (value.isString())
        return value.toString();
    return SegmentRule::encode_value(value);
}

} // namespace

SegmentRepository::SegmentRepository(Session& session)
    : BaseRepository<Segment>(session), rules_(session), memberships_(session), engine_(session) {}

Segment& SegmentRepository::with_rules(Segment& segment) {
    segment.set_rules(rules_.get_for_segment(*segment.id()));
    return segment;
}

std::vector<Segment> SegmentRepository::with_rules(std::vector<Segment> segments) {
    for (Segment& segment : segments)
        with_rules(segment);
    return segments;
}

bool SegmentRepository::name_taken(const QString& name, std::optional<qint64> except_id) {
    if (except_id)
        return count_where(QStringLiteral("name = ? AND id <> ?"), {name, *except_id}) > 0;
    return count_where(QStringLiteral("name = ?"), {name}) > 0;
}

void SegmentRepository::forget_count(const std::optional<qint64>& segment_id) {
    if (!segment_id)
        return;
    std::optional<Segment> segment = get_by_id(*segment_id);
    if (!segment)
        return;
    segment->clear_count();
    BaseRepository<Segment>::update(*segment);
    session_.commit();
}

Segment SegmentRepository::create(const SegmentCreateRequest& request) {
    // Compared as it will be stored (trimmed), so the clear message wins over the index error.
    if (name_taken(request.name.trimmed(), std::nullopt))
        throw ValidationError(QStringLiteral("Segment with name '%1' already exists").arg(request.name));
    Segment segment(request.name, request.description, request.combine_operator, request.is_active);
    BaseRepository<Segment>::create(segment);
    session_.commit();
    for (const QVariantMap& rule : request.rules) {
        const QVariant order = rule.value(QStringLiteral("order"));
        add_rule(*segment.id(), rule.value(QStringLiteral("field")).toString(),
                 rule.value(QStringLiteral("operator")).toString(),
                 QJsonValue::fromVariant(rule.value(QStringLiteral("value"))),
                 order.isNull() ? std::nullopt : std::optional<int>(order.toInt()));
    }
    service_logger.info(QStringLiteral("Created segment: %1 (id=%2)").arg(segment.name()).arg(*segment.id()));
    return *get(*segment.id());
}

std::optional<Segment> SegmentRepository::get(qint64 segment_id) {
    std::optional<Segment> segment = get_by_id(segment_id);
    if (segment)
        with_rules(*segment);
    return segment;
}

std::optional<Segment> SegmentRepository::get_by_name(const QString& name) {
    std::optional<Segment> segment = one_where(QStringLiteral("name = ?"), {name});
    if (segment)
        with_rules(*segment);
    return segment;
}

std::optional<Segment> SegmentRepository::update(qint64 segment_id, const SegmentUpdateRequest& request) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return std::nullopt;
    if (request.name && request.name->trimmed() != segment->name()) {
        if (name_taken(request.name->trimmed(), segment_id))
            throw ValidationError(QStringLiteral("Segment with name '%1' already exists").arg(*request.name));
        segment->set_name(*request.name);
    }
    if (request.description)
        segment->set_description(*request.description);
    if (request.combine_operator)
        segment->set_combine_operator(*request.combine_operator);
    if (request.is_active)
        segment->set_is_active(*request.is_active);
    BaseRepository<Segment>::update(*segment);
    session_.commit();
    service_logger.info(QStringLiteral("Updated segment: %1 (id=%2)").arg(segment->name()).arg(segment_id));
    return segment;
}

bool SegmentRepository::delete_segment(qint64 segment_id) {
    std::optional<Segment> segment = get_by_id(segment_id);
    if (!segment)
        return false;
    delete_record(*segment);
    session_.commit();
    service_logger.info(QStringLiteral("Deleted segment: id=%1").arg(segment_id));
    return true;
}

std::vector<Segment> SegmentRepository::list_all(bool active_only, std::optional<qint64> limit, qint64 offset) {
    return with_rules(list_where(active_only ? QStringLiteral("is_active = 1") : QString(), {}, QStringLiteral("name"),
                                 positive(limit), offset));
}

std::vector<SegmentSummary> SegmentRepository::get_summaries(bool active_only) {
    std::vector<SegmentSummary> summaries;
    for (const Segment& segment : list_all(active_only)) {
        SegmentSummary s;
        s.id = *segment.id();
        s.name = segment.name();
        s.description = segment.description();
        s.rule_count = static_cast<qint64>(segment.rules().size());
        s.subscriber_count = segment.subscriber_count();
        s.is_active = segment.is_active();
        s.created_at = segment.created_at();
        s.last_calculated_at = segment.last_calculated_at();
        summaries.push_back(s);
    }
    return summaries;
}

std::optional<SegmentRule> SegmentRepository::add_rule(qint64 segment_id, const QString& field, const QString& op,
                                                       const QJsonValue& value, std::optional<int> order) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return std::nullopt;
    SegmentRule rule = segment->add_rule(field, op, value, order);
    rules_.create(rule);
    session_.commit();
    segment->clear_count();
    BaseRepository<Segment>::update(*segment);
    session_.commit();
    service_logger.debug(
        QStringLiteral("Added rule to segment %1: %2 %3 %4").arg(segment_id).arg(field, op, shown(value)));
    return rule;
}

std::optional<SegmentRule> SegmentRepository::add_rule(qint64 segment_id, SegmentField field, SegmentOperator op,
                                                       const QJsonValue& value, std::optional<int> order) {
    return add_rule(segment_id, enum_value(field), enum_value(op), value, order);
}

bool SegmentRepository::remove_rule(qint64 rule_id) {
    std::optional<SegmentRule> rule = rules_.get_by_id(rule_id);
    if (!rule)
        return false;
    rules_.delete_record(*rule);
    session_.commit();
    forget_count(rule->segment_id());
    service_logger.debug(
        QStringLiteral("Removed rule %1 from segment %2").arg(rule_id).arg(rule->segment_id().value_or(-1)));
    return true;
}

std::optional<SegmentRule> SegmentRepository::update_rule(qint64 rule_id, const std::optional<QString>& field,
                                                          const std::optional<QString>& op, const QJsonValue& value) {
    std::optional<SegmentRule> rule = rules_.get_by_id(rule_id);
    if (!rule)
        return std::nullopt;
    if (field)
        rule->set_field(*field);
    if (op)
        rule->set_op(*op);
    if (!value.isNull() && !value.isUndefined())
        rule->set_value(value);
    rules_.update(*rule);
    session_.commit();
    forget_count(rule->segment_id());
    return rule;
}

qint64 SegmentRepository::refresh_membership(qint64 segment_id) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return 0;
    memberships_.delete_for_segment(segment_id);
    std::vector<qint64> ids;
    for (const Subscriber& subscriber : engine_.get_matching_subscribers(*segment))
        ids.push_back(*subscriber.id());
    segment->update_count(static_cast<qint64>(ids.size()));
    // The rows carry the calculation time, which marks them as the current result.
    memberships_.add_members(segment_id, ids, *segment->last_calculated_at());
    BaseRepository<Segment>::update(*segment);
    session_.commit();
    service_logger.info(
        QStringLiteral("Refreshed membership for segment %1: %2 subscribers").arg(segment_id).arg(ids.size()));
    return static_cast<qint64>(ids.size());
}

std::vector<Subscriber> SegmentRepository::get_segment_members(qint64 segment_id, std::optional<qint64> limit,
                                                               qint64 offset, bool use_cache) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return {};
    // count_members also sets last_calculated_at without writing rows, so the
    // table is used only when its rows carry that very time.
    if (use_cache && segment->last_calculated_at() &&
        memberships_.has_rows_added_at(segment_id, *segment->last_calculated_at()))
        return memberships_.get_member_subscribers(segment_id, positive(limit), offset);
    return engine_.get_matching_subscribers(*segment, positive(limit), offset);
}

std::vector<Segment> SegmentRepository::get_subscriber_segments(qint64 subscriber_id, bool active_only) {
    std::optional<Subscriber> subscriber = BaseRepository<Subscriber>(session_).get_by_id(subscriber_id);
    if (!subscriber)
        return {};
    std::vector<Segment> matched;
    for (Segment& segment : list_all(active_only))
        if (engine_.evaluate_subscriber(segment, *subscriber).matches)
            matched.push_back(std::move(segment));
    return matched;
}

qint64 SegmentRepository::count_members(qint64 segment_id, bool use_cache) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return 0;
    if (use_cache && segment->subscriber_count())
        return *segment->subscriber_count();
    const qint64 count = engine_.count_matching_subscribers(*segment);
    segment->update_count(count);
    // Within the same millisecond as an earlier refresh the stamps would
    // coincide and its rows would pass for this count's members.
    if (memberships_.has_rows_added_at(segment_id, *segment->last_calculated_at()))
        segment->set_last_calculated_at(segment->last_calculated_at()->addMSecs(1));
    BaseRepository<Segment>::update(*segment);
    session_.commit();
    return count;
}

std::vector<Segment> SegmentRepository::search(const QString& query, bool active_only) {
    QString where = QStringLiteral("(lower(name) LIKE lower(?) OR lower(description) LIKE lower(?))");
    if (active_only)
        where += QStringLiteral(" AND is_active = 1");
    const QString pattern = QLatin1Char('%') + query + QLatin1Char('%');
    return with_rules(list_where(where, {pattern, pattern}, QStringLiteral("name")));
}

std::optional<Segment> SegmentRepository::duplicate(qint64 segment_id, const QString& new_name) {
    std::optional<Segment> source = get(segment_id);
    if (!source)
        return std::nullopt;
    Segment copy(new_name, QStringLiteral("Copy of ") + source->name());
    copy.set_combine_operator(source->combine_operator());
    copy.set_is_active(source->is_active());
    BaseRepository<Segment>::create(copy);
    session_.commit();
    for (SegmentRule rule : source->rules()) {
        rule.set_id(std::nullopt);
        rule.set_created_at(QDateTime());
        rule.set_segment_id(copy.id());
        rules_.create(rule);
    }
    session_.commit();
    service_logger.info(
        QStringLiteral("Duplicated segment %1 to %2 (%3)").arg(segment_id).arg(*copy.id()).arg(new_name));
    return get(*copy.id());
}

} // namespace brevlon
