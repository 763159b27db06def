/*
 * Loads segments and then attaches their rules, which are stored in a table of their own. The
 * public readers that return segments pass their result through with_rules, whereas the inherited
 * helpers they call do not add rules. The rule and membership repositories are members built on
 * the same session, so their work belongs to the same transaction.
 */
#include "repositories/SegmentRepository.h"

namespace brevlon {

namespace {

// Maps 0 and negative limits to no limit, so list_all(false, 0) returns all segments rather than
// none.
std::optional<qint64> positive(std::optional<qint64> limit) {
    return limit && *limit > 0 ? limit : std::nullopt;
}

} // namespace

SegmentRepository::SegmentRepository(Session& session)
    : BaseRepository<Segment>(session), rules_(session), memberships_(session) {}

// The segment must have been loaded from the database, since its id is dereferenced without a
// test.
Segment& SegmentRepository::with_rules(Segment& segment) {
    segment.set_rules(rules_.get_for_segment(*segment.id()));
    return segment;
}

// Runs one rule query per segment, so a list of 20 costs 20 further queries.
std::vector<Segment> SegmentRepository::with_rules(std::vector<Segment> segments) {
    for (Segment& segment : segments)
        with_rules(segment);
    return segments;
}

// When renaming, pass the segment's own id so that its current name is not reported as taken.
bool SegmentRepository::name_taken(const QString& name, std::optional<qint64> except_id) {
    if (except_id)
        return count_where(QStringLiteral("name = ? AND id <> ?"), {name, *except_id}) > 0;
    return count_where(QStringLiteral("name = ?"), {name}) > 0;
}

// A campaign in another status, such as a draft, is still busy if it has an active pending or
// executing schedule. EXISTS gives 0 or 1, so several schedules do not repeat the campaign.
std::vector<SegmentCampaignUse> SegmentRepository::campaigns_using(qint64 segment_id) {
    // Busy: being sent, or waiting to be sent by status or by an active schedule.
    Statement row = session_.query(
        QStringLiteral("SELECT c.id, c.name, c.status, (c.status IN ('scheduled', 'sending') OR EXISTS (SELECT 1 "
                       "FROM scheduled_campaigns s WHERE s.campaign_id = c.id AND s.is_active = 1 AND s.status "
                       "IN ('pending', 'executing'))) FROM campaigns c WHERE c.segment_id = ? ORDER BY c.name, c.id"),
        {segment_id});
    std::vector<SegmentCampaignUse> uses;
    while (row.next())
        uses.push_back({row.int64(0), row.text(1), row.text(2), row.int64(3) != 0});
    return uses;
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

std::vector<Segment> SegmentRepository::list_all(bool active_only, std::optional<qint64> limit, qint64 offset) {
    // An empty condition stands for no filter.
    return with_rules(list_where(active_only ? QStringLiteral("is_active = 1") : QString(), {}, QStringLiteral("name"),
                                 positive(limit), offset));
}

std::vector<Segment> SegmentRepository::search(const QString& query, bool active_only) {
    // The parentheses keep the appended is_active test applying to matches in either column.
    QString where = QStringLiteral("(lower(name) LIKE lower(?) OR lower(description) LIKE lower(?))");
    if (active_only)
        where += QStringLiteral(" AND is_active = 1");
    const QString pattern = QLatin1Char('%') + query + QLatin1Char('%');
    return with_rules(list_where(where, {pattern, pattern}, QStringLiteral("name")));
}

} // namespace brevlon
