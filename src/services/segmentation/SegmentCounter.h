#pragma once

#include "models/Segment.h"

#include <QList>

#include <optional>

namespace brevlon {

struct SegmentCount {
    qint64 segment_id = 0;
    std::optional<qint64> count; // none when counting failed
};

// Counting for the segment page, on a database session of its own so that it
// can run on a worker thread; plain calls, so a test runs them directly.
class SegmentCounter {
  public:
    // Counts each segment afresh and stores the count as its cached count.
    static QList<SegmentCount> count_all(const QList<qint64>& segment_ids);
    // The matches of an unsaved segment. Database errors propagate.
    static qint64 count_preview(const Segment& segment);
};

} // namespace brevlon
