/*
 * Applies one bulk action to a selection of subscribers and moves the cached tag usage counts by
 * the same change, inside a single transaction. run() picks the statements by kind, commits, and
 * only then fills in success and the message. A std::exception on the way becomes a failed
 * BulkResult, so callers check success instead of catching. run_in_own_session() wraps the same
 * path in a session it opens itself.
 */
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
    // Reached only by a value outside the enum.
    return QString();
}

} // namespace

BulkResult BulkOperationService::run(const BulkAction& action) {
    BulkResult result;
    try {
        // Everything up to commit() belongs to this transaction; an exception leaves the block
        // with the guard uncommitted.
        TransactionGuard guard(session_, QStringLiteral("bulk action"));
        SubscriberBulkRepository bulk(session_);
        switch (action.kind) {
        case BulkAction::Kind::ADD_TAGS:
        case BulkAction::Kind::REMOVE_TAGS: {
            // A subscriber counts once however many of the tags it gained or lost.
            // The statements change only rows that gain or lose the tag, so the
            // cached count moves by what they changed, as a single edit moves it;
            // recounting would read the whole list for every tag.
            const bool adding = action.kind == BulkAction::Kind::ADD_TAGS;
            TagRepository tags(session_);
            // An empty tag list changes nothing, yet the action succeeds with affected 0.
            for (const QString& tag : action.tags) {
                // Removing does not create a tag that is missing.
                if (adding)
                    tags.get_or_create(tag);
                const qint64 changed =
                    adding ? bulk.add_tag(action.selection, tag) : bulk.remove_tag(action.selection, tag);
                tags.move_usage_count(tag, adding ? changed : -changed);
                // With changes of 10 and 4 rows for two tags, the usage counts move by 10 and 4
                // and affected becomes 10.
                result.affected = std::max(result.affected, changed);
            }
            break;
        }
        case BulkAction::Kind::UNSUBSCRIBE:
            result.affected = bulk.unsubscribe(action.selection);
            break;
        case BulkAction::Kind::DELETE: {
            // The deleted rows' tags leave the cached counts with them; no
            // recount over the whole list.
            const QHash<QString, qint64> held = bulk.tag_holders(action.selection);
            // The holders had to be read first: once the rows are gone, nothing tells which tags
            // they carried.
            result.affected = bulk.delete_subscribers(action.selection);
            TagRepository tags(session_);
            // A tag held by 3 of the deleted subscribers moves by -3.
            for (auto it = held.cbegin(); it != held.cend(); ++it)
                tags.move_usage_count(it.key(), -it.value());
            break;
        }
        }
        // A failing commit also lands in the catch block, so success is set only after it.
        guard.commit();
        result.success = true;
        result.message = done_text(action.kind, result.affected, action.tags);
        logger.info(result.message);
    } catch (const std::exception& e) {
        // Drops an affected count that was filled in before the failure.
        result = BulkResult();
        result.message = QStringLiteral("Nothing was changed: %1").arg(QString::fromUtf8(e.what()));
        logger.error(QStringLiteral("Bulk action failed: %1").arg(QString::fromUtf8(e.what())));
    }
    return result;
}

BulkResult BulkOperationService::run_in_own_session(const BulkAction& action) {
    try {
        // Opening the session can throw before run() starts, hence the try block here; run()
        // already turns its own std::exceptions into a result.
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
