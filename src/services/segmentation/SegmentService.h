#pragma once

#include "models/Segment.h"
#include "models/Subscriber.h"
#include "repositories/SegmentCampaignUse.h"
#include "repositories/SegmentRepository.h"
#include "services/segmentation/SegmentCreateRequest.h"
#include "services/segmentation/SegmentEngine.h"
#include "services/segmentation/SegmentSummary.h"
#include "services/segmentation/SegmentUpdateRequest.h"

#include <QJsonValue>

namespace brevlon {

class Session;

// Segments and their rules, the cached member count and the membership
// table. Every operation that writes is one transaction: it commits at its
// end, or rolls back (the caller's uncommitted writes with it) and rethrows.
// Name conflicts throw ValidationError; database errors propagate.
class SegmentService {
  public:
    explicit SegmentService(Session& session);

    // Throws ValidationError "Segment with name '{name}' already exists".
    Segment create(const SegmentCreateRequest& request);
    std::optional<Segment> get(qint64 segment_id);
    std::optional<Segment> get_by_name(const QString& name);
    std::optional<Segment> update(qint64 segment_id, const SegmentUpdateRequest& request);
    // The service's "delete": false when there is no such segment. Throws
    // ValidationError, naming them, while a campaign that uses the segment is
    // scheduled or sending: its audience would silently become everyone.
    bool delete_segment(qint64 segment_id);
    // The campaigns whose recipients are the segment, by name.
    std::vector<SegmentCampaignUse> campaigns_using(qint64 segment_id);
    // Name, description, combine operator and the whole rule list (maps as for
    // create, their positions as order) in one transaction: a failure part-way
    // leaves the segment and its rules as they were. Null when not found.
    std::optional<Segment> replace(qint64 segment_id, const SegmentUpdateRequest& request,
                                   const QList<QVariantMap>& rules);
    // Ordered by name; a limit of 0 or none means all.
    std::vector<Segment> list_all(bool active_only = false, std::optional<qint64> limit = std::nullopt,
                                  qint64 offset = 0);
    std::vector<SegmentSummary> get_summaries(bool active_only = false);

    // Empty when the segment does not exist. A changed rule makes the segment's count unknown.
    std::optional<SegmentRule> add_rule(qint64 segment_id, const QString& field, const QString& op,
                                        const QJsonValue& value = QJsonValue(),
                                        std::optional<int> order = std::nullopt);
    std::optional<SegmentRule> add_rule(qint64 segment_id, SegmentField field, SegmentOperator op,
                                        const QJsonValue& value = QJsonValue(),
                                        std::optional<int> order = std::nullopt);
    bool remove_rule(qint64 rule_id);
    // A null value leaves the stored value unchanged.
    std::optional<SegmentRule> update_rule(qint64 rule_id, const std::optional<QString>& field,
                                           const std::optional<QString>& op, const QJsonValue& value = QJsonValue());

    // Rewrites the membership table for the segment; the number of members.
    qint64 refresh_membership(qint64 segment_id);
    // With the cache, members come from the membership table when it holds the
    // result of the latest count; otherwise they are evaluated.
    std::vector<Subscriber> get_segment_members(qint64 segment_id, std::optional<qint64> limit = std::nullopt,
                                                qint64 offset = 0, bool use_cache = true);
    std::vector<Segment> get_subscriber_segments(qint64 subscriber_id, bool active_only = true);
    qint64 count_members(qint64 segment_id, bool use_cache = true);
    // Counts the segments afresh in one pass and stores each count; none for
    // a segment that no longer exists.
    std::vector<std::optional<qint64>> refresh_counts(const QList<qint64>& segment_ids);
    // Name or description contains the query, ignoring case; ordered by name.
    std::vector<Segment> search(const QString& query, bool active_only = false);
    // The copy's name is not checked first: a taken name fails at insert.
    std::optional<Segment> duplicate(qint64 segment_id, const QString& new_name);

    SegmentEngine& engine() { return engine_; }
    Session& session() { return session_; }

  private:
    SegmentRule insert_rule(Segment& segment, const QString& field, const QString& op, const QJsonValue& value,
                            std::optional<int> order);
    void forget_count(const std::optional<qint64>& segment_id);
    void apply(Segment& segment, const SegmentUpdateRequest& request);

    Session& session_;
    SegmentRepository segments_;
    SegmentEngine engine_;
};

} // namespace brevlon
