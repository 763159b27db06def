/*
 * Creates, changes, copies and deletes segments with their rules, and keeps two stored results for
 * a segment: its member count and its rows in the membership table. Writes go through the
 * repository inside a transaction guard on the shared session, while the engine decides who
 * matches. Adding, changing or removing a rule clears the stored count, which count_members,
 * refresh_counts or refresh_membership fills again. The calculation time links both results: rows
 * are used when their time equals the segment's, so code that stores a count without rows has to
 * keep its time apart from that of existing rows.
 */
#include "services/segmentation/SegmentService.h"

#include "database/TransactionGuard.h"
#include "models/ValidationError.h"
#include "utils/Logger.h"

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("services.segmentation.segment_service"));

namespace {

// Turns a limit that means "no limit" into an empty optional: 0 and -5 both give none, 20 stays
// 20. get_segment_members applies it on both its paths, so the table and the engine receive the
// same limit.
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

// The repository and the engine get the same session, so the engine's reads in refresh_membership
// run within the transaction opened there. The service holds a reference, so the session must
// outlive it.
SegmentService::SegmentService(Session& session) : session_(session), segments_(session), engine_(session) {}

// Shared by create, replace and add_rule, which open the transaction first; nothing is committed
// here. The segment must already be saved, because its id is dereferenced below. The rule goes
// both into the segment object and into the database, so the two stay in step while several rules
// are added in a row.
SegmentRule SegmentService::insert_rule(Segment& segment, const QString& field, const QString& op,
                                        const QJsonValue& value, std::optional<int> order) {
    SegmentRule rule = segment.add_rule(field, op, value, order);
    segments_.rules().create(rule);
    // The stored count belonged to the old rule set. It is cleared in memory and then written, in
    // the same transaction as the new rule.
    segment.clear_count();
    segments_.update(segment);
    // The last three texts are filled in by one call, so a percent marker inside a field or value
    // is not taken for a placeholder.
    logger.debug(QStringLiteral("Added rule to segment %1: %2 %3 %4").arg(*segment.id()).arg(field, op, shown(value)));
    return rule;
}

// Counterpart of the clearing in insert_rule for callers that hold a rule but no segment object. A
// rule without a segment id, or one whose segment is gone, is passed over silently. It must run
// inside the caller's transaction, so that the rule change and the cleared count are committed
// together.
void SegmentService::forget_count(const std::optional<qint64>& segment_id) {
    if (!segment_id)
        return;
    std::optional<Segment> segment = segments_.get_by_id(*segment_id);
    if (!segment)
        return;
    segment->clear_count();
    segments_.update(*segment);
}

Segment SegmentService::create(const SegmentCreateRequest& request) {
    TransactionGuard guard(session_, QStringLiteral("create segment"));
    // Compared as it will be stored (trimmed), so the clear message wins over the index error.
    if (segments_.name_taken(request.name.trimmed()))
        throw ValidationError(QStringLiteral("Segment with name '%1' already exists").arg(request.name));
    Segment segment(request.name, request.description, request.combine_operator, request.is_active);
    // Has to come before the rules, since insert_rule needs the segment's id.
    segments_.create(segment);
    for (const QVariantMap& rule : request.rules) {
        // A map without "order" yields a null variant here, which is passed on as no order rather
        // than as 0.
        const QVariant order = rule.value(QStringLiteral("order"));
        insert_rule(segment, rule.value(QStringLiteral("field")).toString(),
                    rule.value(QStringLiteral("operator")).toString(),
                    QJsonValue::fromVariant(rule.value(QStringLiteral("value"))),
                    order.isNull() ? std::nullopt : std::optional<int>(order.toInt()));
    }
    guard.commit();
    logger.info(QStringLiteral("Created segment: %1 (id=%2)").arg(segment.name()).arg(*segment.id()));
    // Read back after the commit, so the caller gets the stored state and not the object built up
    // here.
    return *get(*segment.id());
}

std::optional<Segment> SegmentService::get(qint64 segment_id) {
    return segments_.get(segment_id);
}

std::optional<Segment> SegmentService::get_by_name(const QString& name) {
    return segments_.get_by_name(name);
}

// Changes the object in memory and leaves the writing to update and replace, which call it inside
// their transaction. A name conflict therefore throws before the segment row is written.
void SegmentService::apply(Segment& segment, const SegmentUpdateRequest& request) {
    // A request that repeats the current name, even with spaces around it, skips the check and the
    // change. With the stored name "News", " News " does nothing here, while "news" goes on to the
    // check.
    if (request.name && request.name->trimmed() != segment.name()) {
        if (segments_.name_taken(request.name->trimmed(), segment.id()))
            throw ValidationError(QStringLiteral("Segment with name '%1' already exists").arg(*request.name));
        segment.set_name(*request.name);
    }
    // The test is for presence, not content: an empty text that was supplied still replaces the
    // description.
    if (request.description)
        segment.set_description(*request.description);
    if (request.combine_operator)
        segment.set_combine_operator(*request.combine_operator);
    // Again presence and not value, so a supplied false gets through and deactivates the segment.
    if (request.is_active)
        segment.set_is_active(*request.is_active);
}

std::optional<Segment> SegmentService::update(qint64 segment_id, const SegmentUpdateRequest& request) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return std::nullopt;
    TransactionGuard guard(session_, QStringLiteral("update segment"));
    apply(*segment, request);
    segments_.update(*segment);
    guard.commit();
    logger.info(QStringLiteral("Updated segment: %1 (id=%2)").arg(segment->name()).arg(segment_id));
    return segment;
}

std::optional<Segment> SegmentService::replace(qint64 segment_id, const SegmentUpdateRequest& request,
                                               const QList<QVariantMap>& rules) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return std::nullopt;
    TransactionGuard guard(session_, QStringLiteral("replace segment rules"));
    apply(*segment, request);
    // The old rules are removed in both places: their rows here and the object's list on the next
    // line. Otherwise insert_rule would add the new rules to the old ones in memory.
    segments_.rules().delete_for_segment(segment_id);
    segment->set_rules({});
    int position = 0;
    // Order comes from the position in the list, and an "order" entry in a map is not read. Three
    // rules get 0, 1 and 2.
    for (const QVariantMap& rule : rules)
        insert_rule(*segment, rule.value(QStringLiteral("field")).toString(),
                    rule.value(QStringLiteral("operator")).toString(),
                    QJsonValue::fromVariant(rule.value(QStringLiteral("value"))), position++);
    // insert_rule already clears the count, but it does not run for an empty rule list. This makes
    // the count unknown in that case too.
    segment->clear_count();
    segments_.update(*segment);
    guard.commit();
    logger.info(QStringLiteral("Updated segment: %1 (id=%2)").arg(segment->name()).arg(segment_id));
    return get(segment_id);
}

std::vector<SegmentCampaignUse> SegmentService::campaigns_using(qint64 segment_id) {
    return segments_.campaigns_using(segment_id);
}

bool SegmentService::delete_segment(qint64 segment_id) {
    std::optional<Segment> segment = segments_.get_by_id(segment_id);
    if (!segment)
        return false;
    // Names are quoted and joined for the message, as in 'Spring', 'Summer'. The check precedes
    // the transaction, so a refusal has written nothing.
    QStringList busy;
    for (const SegmentCampaignUse& use : segments_.campaigns_using(segment_id))
        if (use.busy)
            busy << QStringLiteral("'%1'").arg(use.name);
    if (!busy.isEmpty())
        throw ValidationError(QStringLiteral("Segment '%1' cannot be deleted while campaign %2 is scheduled or "
                                             "sending: its recipients would become every subscriber.")
                                  .arg(segment->name(), busy.join(QStringLiteral(", "))));
    TransactionGuard guard(session_, QStringLiteral("delete segment"));
    segments_.delete_record(*segment);
    guard.commit();
    logger.info(QStringLiteral("Deleted segment: id=%1").arg(segment_id));
    return true;
}

std::vector<Segment> SegmentService::list_all(bool active_only, std::optional<qint64> limit, qint64 offset) {
    return segments_.list_all(active_only, limit, offset);
}

// Uses the stored counts and evaluates no rules, so listing stays cheap; a segment whose count is
// unknown has an empty subscriber_count.
std::vector<SegmentSummary> SegmentService::get_summaries(bool active_only) {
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

std::optional<SegmentRule> SegmentService::add_rule(qint64 segment_id, const QString& field, const QString& op,
                                                    const QJsonValue& value, std::optional<int> order) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return std::nullopt;
    TransactionGuard guard(session_, QStringLiteral("add segment rule"));
    SegmentRule rule = insert_rule(*segment, field, op, value, order);
    guard.commit();
    return rule;
}

std::optional<SegmentRule> SegmentService::add_rule(qint64 segment_id, SegmentField field, SegmentOperator op,
                                                    const QJsonValue& value, std::optional<int> order) {
    // The enum values become their text form, so both overloads share one path.
    return add_rule(segment_id, enum_value(field), enum_value(op), value, order);
}

bool SegmentService::remove_rule(qint64 rule_id) {
    // Loaded before the delete because its segment id is still needed afterwards, to clear the
    // count and for the log.
    std::optional<SegmentRule> rule = segments_.rules().get_by_id(rule_id);
    if (!rule)
        return false;
    TransactionGuard guard(session_, QStringLiteral("remove segment rule"));
    segments_.rules().delete_record(*rule);
    forget_count(rule->segment_id());
    guard.commit();
    logger.debug(QStringLiteral("Removed rule %1 from segment %2").arg(rule_id).arg(rule->segment_id().value_or(-1)));
    return true;
}

std::optional<SegmentRule> SegmentService::update_rule(qint64 rule_id, const std::optional<QString>& field,
                                                       const std::optional<QString>& op, const QJsonValue& value) {
    std::optional<SegmentRule> rule = segments_.rules().get_by_id(rule_id);
    if (!rule)
        return std::nullopt;
    // The setters touch the loaded object alone; nothing is stored until the update inside the
    // transaction.
    if (field)
        rule->set_field(*field);
    if (op)
        rule->set_op(*op);
    if (!value.isNull() && !value.isUndefined())
        rule->set_value(value);
    TransactionGuard guard(session_, QStringLiteral("update segment rule"));
    segments_.rules().update(*rule);
    forget_count(rule->segment_id());
    guard.commit();
    return rule;
}

// Replaces the segment's rows with a fresh evaluation. Delete, insert and count share one
// transaction, so a failure brings the previous rows back. The result 0 stands both for a segment
// without members and for one that does not exist.
qint64 SegmentService::refresh_membership(qint64 segment_id) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return 0;
    TransactionGuard guard(session_, QStringLiteral("refresh segment membership"));
    segments_.memberships().delete_for_segment(segment_id);
    std::vector<qint64> ids;
    for (const Subscriber& subscriber : engine_.get_matching_subscribers(*segment))
        ids.push_back(*subscriber.id());
    // Must precede add_members, as it sets the calculation time the rows are stamped with. With
    // three matches the count is 3, and the three rows and the segment carry the same time.
    segment->update_count(static_cast<qint64>(ids.size()));
    // The rows carry the calculation time, which marks them as the current result.
    segments_.memberships().add_members(segment_id, ids, *segment->last_calculated_at());
    segments_.update(*segment);
    guard.commit();
    logger.info(QStringLiteral("Refreshed membership for segment %1: %2 subscribers").arg(segment_id).arg(ids.size()));
    return static_cast<qint64>(ids.size());
}

// An unknown segment gives an empty list. A refresh that found nobody leaves no rows to recognise,
// so such a segment is evaluated again even with the cache on.
std::vector<Subscriber> SegmentService::get_segment_members(qint64 segment_id, std::optional<qint64> limit,
                                                            qint64 offset, bool use_cache) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return {};
    // count_members also sets last_calculated_at without writing rows, so the
    // table is used only when its rows carry that very time.
    if (use_cache && segment->last_calculated_at() &&
        segments_.memberships().has_rows_added_at(segment_id, *segment->last_calculated_at()))
        return segments_.memberships().get_member_subscribers(segment_id, positive(limit), offset);
    return engine_.get_matching_subscribers(*segment, positive(limit), offset);
}

// Evaluates the rules now, without the membership table, so the answer does not depend on an
// earlier refresh. An unknown subscriber gives an empty list.
std::vector<Segment> SegmentService::get_subscriber_segments(qint64 subscriber_id, bool active_only) {
    std::optional<Subscriber> subscriber = BaseRepository<Subscriber>(session_).get_by_id(subscriber_id);
    if (!subscriber)
        return {};
    std::vector<Segment> matched;
    for (Segment& segment : list_all(active_only))
        if (engine_.evaluate_subscriber(segment, *subscriber).matches)
            matched.push_back(std::move(segment));
    return matched;
}

qint64 SegmentService::count_members(qint64 segment_id, bool use_cache) {
    std::optional<Segment> segment = get(segment_id);
    if (!segment)
        return 0;
    // Tests whether a count is known, so a stored 0 is returned as it is and does not cause a
    // recount.
    if (use_cache && segment->subscriber_count())
        return *segment->subscriber_count();
    const qint64 count = engine_.count_matching_subscribers(*segment);
    TransactionGuard guard(session_, QStringLiteral("store segment count"));
    segment->update_count(count);
    // Within the same millisecond as an earlier refresh the stamps would
    // coincide and its rows would pass for this count's members.
    if (segments_.memberships().has_rows_added_at(segment_id, *segment->last_calculated_at()))
        segment->set_last_calculated_at(segment->last_calculated_at()->addMSecs(1));
    segments_.update(*segment);
    guard.commit();
    return count;
}

// Results line up with the ids passed in, including gaps. For ids 7, 9, 8 with 9 missing, found
// holds 7 and 8 and index_of holds 0, none, 1; counts of 12 and 30 come back as 12, none, 30. An
// id given twice is counted and stored twice.
std::vector<std::optional<qint64>> SegmentService::refresh_counts(const QList<qint64>& segment_ids) {
    std::vector<Segment> found;
    std::vector<std::optional<size_t>> index_of;
    for (qint64 id : segment_ids) {
        std::optional<Segment> segment = get(id);
        // The size is taken before the push, so it is the position the segment is about to get.
        index_of.push_back(segment ? std::optional<size_t>(found.size()) : std::nullopt);
        if (segment)
            found.push_back(std::move(*segment));
    }
    // Counting is finished before the transaction opens, which then covers just the stamping and
    // storing.
    const std::vector<qint64> counts = engine_.count_each(found);
    TransactionGuard guard(session_, QStringLiteral("store segment counts"));
    for (size_t i = 0; i < found.size(); ++i) {
        Segment& segment = found[i];
        segment.update_count(counts[i]);
        // Same one-millisecond shift as in count_members, for the same reason.
        if (segments_.memberships().has_rows_added_at(*segment.id(), *segment.last_calculated_at()))
            segment.set_last_calculated_at(segment.last_calculated_at()->addMSecs(1));
        segments_.update(segment);
    }
    guard.commit();
    std::vector<std::optional<qint64>> result;
    for (const std::optional<size_t>& at : index_of)
        result.push_back(at ? std::optional<qint64>(counts[*at]) : std::nullopt);
    return result;
}

std::vector<Segment> SegmentService::search(const QString& query, bool active_only) {
    return segments_.search(query, active_only);
}

std::optional<Segment> SegmentService::duplicate(qint64 segment_id, const QString& new_name) {
    std::optional<Segment> source = get(segment_id);
    if (!source)
        return std::nullopt;
    TransactionGuard guard(session_, QStringLiteral("duplicate segment"));
    // The description is new text naming the source, not the source's own description, and the
    // source's count is not carried over.
    Segment copy(new_name, QStringLiteral("Copy of ") + source->name());
    copy.set_combine_operator(source->combine_operator());
    copy.set_is_active(source->is_active());
    segments_.create(copy);
    // Taken by value, so resetting the fields leaves the source's rules untouched. Without an id
    // the rule is a new record, and it is tied to the copy's id, which exists because the copy was
    // created first.
    for (SegmentRule rule : source->rules()) {
        rule.set_id(std::nullopt);
        rule.set_created_at(QDateTime());
        rule.set_segment_id(copy.id());
        segments_.rules().create(rule);
    }
    guard.commit();
    logger.info(QStringLiteral("Duplicated segment %1 to %2 (%3)").arg(segment_id).arg(*copy.id()).arg(new_name));
    return get(*copy.id());
}

} // namespace brevlon
