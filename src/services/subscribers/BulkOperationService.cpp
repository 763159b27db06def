#include "services/subscribers/BulkOperationService.h"

#include "database/Database.h"
#include "database/TransactionGuard.h"
#include "repositories/SubscriberBulkRepository.h"
#include "repositories/TagRepository.h"
#include "utils/Logger.h"

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("services.subscribers.bulk_operations"));

namespace {

QString done_text(BulkAction::Kind kind, qint64 count, const QStringList& tags) {
    const QString joined = tags.join(QStringLiteral(", "));
    switch (kind) {
    case BulkAction::Kind::ADD_TAGS:
        return QStringLiteral("Added %1 to %2 subscriber(s)").arg(joined).arg(count);
    case BulkAction::Kind::REMOVE_TAGS:
        return QStringLiteral("Removed %1 from %2 subscriber(s)").arg(joined).arg(count);
    case BulkAction::Kind::UNSUBSCRIBE:
        return QStringLiteral("Unsubscribed %1 subscriber(s)").arg(count);
    case BulkAction::Kind::DELETE:
        return QStringLiteral("Deleted %1 subscriber(s)").arg(count);
    }
    return QString();
}

} // namespace

BulkResult BulkOperationService::run(const BulkAction& action) {
    BulkResult result;
    try {
        TransactionGuard guard(session_, QStringLiteral("bulk action"));
        SubscriberBulkRepository bulk(session_);
        switch (action.kind) {
        case BulkAction::Kind::ADD_TAGS:
        case BulkAction::Kind::REMOVE_TAGS: {
            // A subscriber counts once however many of the tags it gained or lost.
            // Only the tags acted on are recounted (one statement each), not
            // every tag of the list.
            const bool adding = action.kind == BulkAction::Kind::ADD_TAGS;
            TagRepository tags(session_);
            for (const QString& tag : action.tags) {
                if (adding)
                    tags.get_or_create(tag);
                result.affected = std::max(result.affected, adding ? bulk.add_tag(action.selection, tag)
                                                                   : bulk.remove_tag(action.selection, tag));
                tags.recount_usage(tag);
            }
            break;
        }
        case BulkAction::Kind::UNSUBSCRIBE:
            result.affected = bulk.unsubscribe(action.selection);
            break;
        case BulkAction::Kind::DELETE:
            result.affected = bulk.delete_subscribers(action.selection);
            TagRepository(session_).recalculate_all_usage_counts();
            break;
        }
        guard.commit();
        result.success = true;
        result.message = done_text(action.kind, result.affected, action.tags);
        logger.info(result.message);
    } catch (const std::exception& e) {
        result = BulkResult();
        result.message = QStringLiteral("Nothing was changed: %1").arg(QString::fromUtf8(e.what()));
        logger.error(QStringLiteral("Bulk action failed: %1").arg(QString::fromUtf8(e.what())));
    }
    return result;
}

BulkResult BulkOperationService::run_in_own_session(const BulkAction& action) {
    try {
        std::unique_ptr<Session> session = Database::get_session();
        BulkResult result = BulkOperationService(*session).run(action);
        session->close();
        return result;
    } catch (const std::exception& e) {
        BulkResult failed;
        failed.message = QStringLiteral("Nothing was changed: %1").arg(QString::fromUtf8(e.what()));
        return failed;
    }
}

} // namespace brevlon
