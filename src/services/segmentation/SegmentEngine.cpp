/*
 * Applies the rules of a segment to one subscriber or to the whole table. Each path first prepares
 * the rules and merges their engagement needs, then reads the figures, fixes one "now" and
 * combines the rule outcomes with "and" or "or". scan() is the table walk behind listing and
 * counting, with a callback that receives the matches. count_each() does the same walk for several
 * segments at once. A segment without rules matches everybody on all these paths.
 */
#include "services/segmentation/SegmentEngine.h"

#include "database/Session.h"
#include "utils/DateTimeText.h"

namespace brevlon {

namespace {

// Exactly "or" joins with or; any other stored text is treated as "and".
bool joins_with_or(const Segment& segment) {
    return segment.combine_operator() == QLatin1String("or");
}

// The subscriber columns in load order; those no rule reads are selected as NULL.
QString subscriber_select(const std::vector<PreparedRule>& rules, bool full_records, bool with_consent) {
    // Full records load everything because the caller keeps the subscribers. Otherwise a column is
    // read only if a rule, or the consent check, uses it.
    bool email = full_records, name = full_records, tags = full_records, consent_given = full_records || with_consent,
         consent_date = full_records || with_consent, created = full_records, updated = full_records;
    for (const PreparedRule& rule : rules) {
        if (!rule.field_enum)
            continue;
        switch (*rule.field_enum) {
        case SegmentField::EMAIL:
        case SegmentField::EMAIL_DOMAIN:
            email = true;
            break;
        case SegmentField::NAME:
            name = true;
            break;
        case SegmentField::TAGS:
            tags = true;
            break;
        case SegmentField::CONSENT_GIVEN:
            consent_given = true;
            break;
        case SegmentField::CONSENT_DATE:
            consent_date = true;
            break;
        case SegmentField::CREATED_AT:
            created = true;
            break;
        case SegmentField::UPDATED_AT:
            updated = true;
            break;
        // Engagement fields come from separate queries and need no subscriber column.
        default:
            break;
        }
    }
    const auto pick = [](bool wanted, const char* column) {
        return wanted ? QString::fromLatin1(column) : QStringLiteral("NULL");
    };
    // An unread column stays in the list as NULL so that the positions used for loading do not
    // shift. A lone email rule gives "SELECT id, NULL, NULL, email, NULL, NULL, NULL, NULL". The
    // order by id is required by the callers, which walk the engagement figures in step with the
    // rows.
    return QStringLiteral("SELECT id, %1, %2, %3, %4, %5, %6, %7 FROM subscribers ORDER BY id")
        .arg(pick(created, "created_at"), pick(updated, "updated_at"), pick(email, "email"), pick(name, "name"),
             pick(tags, "tags"), pick(consent_given, "consent_given"), pick(consent_date, "consent_date"));
}

} // namespace

SegmentEvaluationResult SegmentEngine::evaluate_subscriber(const Segment& segment, const Subscriber& subscriber) {
    std::vector<PreparedRule> rules;
    EngagementNeeds needs;
    // The needs of all rules are merged so that the figures are read once for the whole segment.
    for (const SegmentRule& rule : segment.rules()) {
        rules.emplace_back(rule);
        needs |= RuleEvaluator::needs_of(rules.back().field_enum);
    }
    const EngagementStats stats = needs.any() && subscriber.id()
                                      ? evaluator_.reader().for_subscriber(*subscriber.id(), needs)
                                      : EngagementStats();
    // One time for all rules, so that two date rules cannot disagree about where a day ends.
    const QDateTime now = utc_now();

    SegmentEvaluationResult result;
    result.segment_id = segment.id();
    result.combine_operator = segment.combine_operator();
    const bool any = joins_with_or(segment);
    bool matched_any = false, matched_all = true;
    for (const PreparedRule& rule : rules) {
        // No early exit: the result carries an outcome for every rule, including those after the
        // deciding one.
        result.rule_results.push_back(evaluator_.evaluate(rule, subscriber, stats, now));
        matched_any = matched_any || result.rule_results.back().matches;
        matched_all = matched_all && result.rule_results.back().matches;
    }
    // The test for no rules matters for "or", where matched_any would still be false. With "and",
    // matched_all is already true.
    result.matches = rules.empty() || (any ? matched_any : matched_all);
    return result;
}

// Calls visit for each matching subscriber in id order until it returns false. Without
// full_records the columns no rule needs are NULL, so visit should not keep such a subscriber or
// read other fields from it. visit may move the subscriber away, as nothing here uses it
// afterwards.
void SegmentEngine::scan(const Segment& segment, bool full_records, const std::function<bool(Subscriber&)>& visit,
                         bool with_consent) {
    std::vector<PreparedRule> rules;
    EngagementNeeds needs;
    for (const SegmentRule& rule : segment.rules()) {
        rules.emplace_back(rule);
        needs |= RuleEvaluator::needs_of(rules.back().field_enum);
    }
    // A few aggregate queries for the whole list instead of queries per subscriber.
    const EngagementReader::Rows all_stats =
        needs.any() ? evaluator_.reader().for_all(needs) : EngagementReader::Rows();
    size_t next_stats = 0;
    // Stands in for subscribers without figures. It lives outside the loop because stats refers to
    // it or to an entry of all_stats without copying.
    const EngagementStats no_engagement;
    const QDateTime now = utc_now();
    const bool any = joins_with_or(segment);

    for (Statement row = session_.query(subscriber_select(rules, full_records, with_consent)); row.next();) {
        Subscriber subscriber;
        subscriber.load_common(row);
        subscriber.load_columns(row, 3);
        // Both lists are in id order: walk the figures alongside the subscribers.
        const qint64 id = *subscriber.id();
        // With figures for ids 2 and 5 and subscribers 1, 2 and 5, the index stays at 2 for
        // subscriber 1, who gets no figures, then meets 2 and moves on to 5. The index does not go
        // back, so the whole walk passes over the figures once.
        while (next_stats < all_stats.size() && all_stats[next_stats].first < id)
            ++next_stats;
        const EngagementStats& stats = next_stats < all_stats.size() && all_stats[next_stats].first == id
                                           ? all_stats[next_stats].second
                                           : no_engagement;
        // Every rule runs, as in evaluate_subscriber, so the same failures are logged.
        bool matched_any = false, matched_all = true;
        for (const PreparedRule& rule : rules) {
            const bool m = evaluator_.matches(rule, subscriber, stats, now);
            matched_any = matched_any || m;
            matched_all = matched_all && m;
        }
        const bool matches = rules.empty() || (any ? matched_any : matched_all);
        if (matches && !visit(subscriber))
            break;
    }
}

std::vector<Subscriber> SegmentEngine::get_matching_subscribers(const Segment& segment, std::optional<qint64> limit,
                                                                qint64 offset) {
    std::vector<Subscriber> matches;
    qint64 skipped = 0;
    // A missing, zero or negative limit means no limit.
    const qint64 wanted = limit && *limit > 0 ? *limit : -1;
    scan(segment, true, [&](Subscriber& subscriber) {
        // The offset counts matches, not table rows. Offset 2 with limit 3 drops the first two
        // matches and keeps the next three.
        if (skipped < offset) {
            ++skipped;
            return true;
        }
        matches.push_back(std::move(subscriber));
        // Checked after adding, so the scan stops at the last wanted match without evaluating
        // further rows.
        return wanted < 0 || static_cast<qint64>(matches.size()) < wanted;
    });
    return matches;
}

qint64 SegmentEngine::count_matching_subscribers(const Segment& segment) {
    qint64 count = 0;
    // Loads partial records, since the subscribers are counted and dropped.
    scan(segment, false, [&](Subscriber&) {
        ++count;
        return true;
    });
    return count;
}

// Returns one count per segment, in the order given. The table is walked once however many
// segments there are, and each rule is evaluated once per subscriber.
std::vector<qint64> SegmentEngine::count_each(const std::vector<Segment>& segments) {
    // Every segment's rules, side by side: the columns and figures any of
    // them needs are read once.
    std::vector<PreparedRule> rules;
    std::vector<std::pair<size_t, size_t>> ranges; // [first, last) in rules, per segment
    std::vector<bool> joins_any;
    EngagementNeeds needs;
    for (const Segment& segment : segments) {
        const size_t first = rules.size();
        for (const SegmentRule& rule : segment.rules()) {
            rules.emplace_back(rule);
            needs |= RuleEvaluator::needs_of(rules.back().field_enum);
        }
        // Segments with 2, 0 and 3 rules give [0, 2), [2, 2) and [2, 5). An empty range marks a
        // segment without rules.
        ranges.emplace_back(first, rules.size());
        joins_any.push_back(joins_with_or(segment));
    }
    std::vector<qint64> counts(segments.size(), 0);
    // Without segments there is nothing to count, so the table is not read at all.
    if (segments.empty())
        return counts;
    const EngagementReader::Rows all_stats =
        needs.any() ? evaluator_.reader().for_all(needs) : EngagementReader::Rows();
    size_t next_stats = 0;
    const EngagementStats no_engagement;
    const QDateTime now = utc_now();
    // Reused for each subscriber; the loop over the rules overwrites every entry before the
    // segments read it.
    std::vector<bool> results(rules.size());
    for (Statement row = session_.query(subscriber_select(rules, false, false)); row.next();) {
        Subscriber subscriber;
        subscriber.load_common(row);
        subscriber.load_columns(row, 3);
        const qint64 id = *subscriber.id();
        while (next_stats < all_stats.size() && all_stats[next_stats].first < id)
            ++next_stats;
        const EngagementStats& stats = next_stats < all_stats.size() && all_stats[next_stats].first == id
                                           ? all_stats[next_stats].second
                                           : no_engagement;
        for (size_t r = 0; r < rules.size(); ++r)
            results[r] = evaluator_.matches(rules[r], subscriber, stats, now);
        for (size_t s = 0; s < segments.size(); ++s) {
            const auto [first, last] = ranges[s];
            // Has to come before the combination, which for an "or" segment without rules would
            // give false instead of a match.
            if (first == last) {
                ++counts[s];
                continue;
            }
            bool matched_any = false, matched_all = true;
            for (size_t r = first; r < last; ++r) {
                matched_any = matched_any || results[r];
                matched_all = matched_all && results[r];
            }
            counts[s] += (joins_any[s] ? matched_any : matched_all) ? 1 : 0;
        }
    }
    return counts;
}

qint64 SegmentEngine::count_consenting_members(const Segment& segment) {
    qint64 count = 0;
    // The last argument loads the consent columns even when no rule reads them, since
    // has_consent() is asked about each match. The rest of the record stays partial.
    scan(
        segment, false,
        [&](Subscriber& subscriber) {
            count += subscriber.has_consent() ? 1 : 0;
            return true;
        },
        true);
    return count;
}

// Reads nothing itself: it passes the segment and the current time on, so time-based rules in the
// query are fixed at this moment.
SubscriberQuery SegmentEngine::build_simple_query(const Segment& segment) const {
    return SubscriberQuery::for_segment(segment, utc_now());
}

} // namespace brevlon
