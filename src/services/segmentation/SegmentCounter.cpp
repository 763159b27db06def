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
        for (qint64 id : segment_ids)
            counts.append({id, std::nullopt});
        return counts;
    }
    SegmentService segments(*session);
    for (qint64 id : segment_ids) {
        try {
            counts.append({id, segments.count_members(id, false)});
        } catch (const std::exception& e) {
            logger.warning(QStringLiteral("Error counting segment members: %1").arg(QString::fromUtf8(e.what())));
            counts.append({id, std::nullopt});
        }
    }
    session->close();
    return counts;
}

qint64 SegmentCounter::count_preview(const Segment& segment) {
    std::unique_ptr<Session> session = Database::get_session();
    const qint64 count = SegmentEngine(*session).count_matching_subscribers(segment);
    session->close();
    return count;
}

} // namespace brevlon
