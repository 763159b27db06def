/*
 * Opens a database session for each call, counts segment members through it and closes it again.
 * count_all() turns failures into missing counts, while count_preview() lets them reach the
 * caller.
 */
#include "services/segmentation/SegmentCounter.h"

#include "database/Database.h"
#include "services/segmentation/SegmentService.h"
#include "utils/Logger.h"

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("services.segmentation.segment_counter"));

QList<SegmentCount> SegmentCounter::count_all(const QList<qint64>& segment_ids) {
    QList<SegmentCount> counts;
    std::unique_ptr<Session> session;
    try {
        session = Database::get_session();
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Error counting segment members: %1").arg(QString::fromUtf8(e.what())));
        // Even on failure the result has one entry per requested id, in the same order, so callers
        // can rely on its length.
        for (qint64 id : segment_ids)
            counts.append({id, std::nullopt});
        return counts;
    }
    SegmentService segments(*session);
    try {
        // One pass over the list for all of them.
        const std::vector<std::optional<qint64>> fresh = segments.refresh_counts(segment_ids);
        // Pairs ids and counts by position, which needs refresh_counts() to return one entry per
        // id in the given order.
        for (qsizetype i = 0; i < segment_ids.size(); ++i)
            counts.append({segment_ids[i], fresh[static_cast<size_t>(i)]});
    } catch (const std::exception& e) {
        logger.warning(QStringLiteral("Error counting segment members: %1").arg(QString::fromUtf8(e.what())));
        for (qint64 id : segment_ids)
            counts.append({id, std::nullopt});
    }
    session->close();
    return counts;
}

qint64 SegmentCounter::count_preview(const Segment& segment) {
    std::unique_ptr<Session> session = Database::get_session();
    // The engine is a temporary and is gone before the session closes. If counting throws, close()
    // is skipped and the unique_ptr destroys the session.
    const qint64 count = SegmentEngine(*session).count_matching_subscribers(segment);
    session->close();
    return count;
}

} // namespace brevlon
