/*
 * Applies one operation to all subscribers of a selection with set-based SQL, without loading them
 * as records. The selection supplies a condition and appends its values to the list it is given,
 * so values for placeholders that stand before the condition must be in the list first and later
 * ones added afterwards. The changing methods return the number of subscriber rows affected.
 */
#include "repositories/SubscriberBulkRepository.h"

#include "database/Session.h"
#include "utils/DateTimeText.h"

#include <QSet>

namespace brevlon {

qint64 SubscriberBulkRepository::count(const SubscriberSelection& selection) {
    QVariantList params;
    const QString where = selection.where(params);
    return session_.scalar(QStringLiteral("SELECT COUNT(*) FROM subscribers WHERE ") + where, params).toLongLong();
}

QList<qint64> SubscriberBulkRepository::ids(const SubscriberSelection& selection) {
    QVariantList params;
    const QString where = selection.where(params);
    QList<qint64> out;
    for (Statement row = session_.query(
             QStringLiteral("SELECT id FROM subscribers WHERE ") + where + QStringLiteral(" ORDER BY id"), params);
         row.next();)
        out << row.int64(0);
    return out;
}

qint64 SubscriberBulkRepository::add_tag(const SubscriberSelection& selection, const QString& tag) {
    // The list must end up as tag, time, the selection's values, tag, in the order of the
    // placeholders in the finished statement.
    QVariantList params{tag, to_db_text(utc_now())};
    const QString where = selection.where(params);
    params << tag;
    // Subscribers that already have the tag are left out, so their updated_at stays and they are
    // not counted: of 10 selected with 4 tagged, the result is 6.
    return session_.execute(QStringLiteral("UPDATE subscribers SET tags = tags_add(tags, ?), updated_at = ? WHERE ") +
                                where + QStringLiteral(" AND tags_has(tags, ?) = 0"),
                            params);
}

qint64 SubscriberBulkRepository::remove_tag(const SubscriberSelection& selection, const QString& tag) {
    QVariantList params{tag, to_db_text(utc_now())};
    const QString where = selection.where(params);
    params << tag;
    // The mirror image of add_tag: only holders of the tag are rewritten and counted.
    return session_.execute(QStringLiteral("UPDATE subscribers SET tags = tags_remove(tags, ?), updated_at = ? "
                                           "WHERE ") +
                                where + QStringLiteral(" AND tags_has(tags, ?) = 1"),
                            params);
}

// Rows without consent are skipped, so the result counts those that changed. The time is put in
// before the selection's values because SET precedes WHERE.
qint64 SubscriberBulkRepository::unsubscribe(const SubscriberSelection& selection) {
    QVariantList params{to_db_text(utc_now())};
    const QString where = selection.where(params);
    return session_.execute(
        QStringLiteral("UPDATE subscribers SET consent_given = 0, updated_at = ? WHERE consent_given = 1 AND ") + where,
        params);
}

// Counts subscribers, not occurrences: the text "News, news ,VIP" adds 1 to news and 1 to vip.
// Keys are trimmed and in lower case, so a look-up in the result must use that form.
QHash<QString, qint64> SubscriberBulkRepository::tag_holders(const SubscriberSelection& selection) {
    QVariantList params;
    const QString where = selection.where(params);
    QHash<QString, qint64> holders;
    for (Statement row = session_.query(
             QStringLiteral("SELECT tags FROM subscribers WHERE tags IS NOT NULL AND tags != '' AND ") + where, params);
         row.next();) {
        // Starts empty for each subscriber, so a repeated tag is ignored within one row but
        // counted again for the next.
        QSet<QString> seen;
        for (const QString& piece : row.text(0).split(QLatin1Char(','))) {
            const QString tag = piece.trimmed().toLower();
            if (!tag.isEmpty() && !seen.contains(tag)) {
                seen.insert(tag);
                ++holders[tag];
            }
        }
    }
    return holders;
}

qint64 SubscriberBulkRepository::delete_subscribers(const SubscriberSelection& selection) {
    QVariantList params;
    // Each of the two statements contains the condition once and no other placeholder, so one
    // value list serves both. The events must go first, because their subquery finds them through
    // subscriber rows that the second statement removes.
    const QString where = selection.where(params);
    // The schema would keep the events without a subscriber; they go with it, as a single delete does.
    session_.execute(QStringLiteral("DELETE FROM email_events WHERE subscriber_id IN (SELECT id FROM subscribers "
                                    "WHERE ") +
                         where + QLatin1Char(')'),
                     params);
    // The result counts subscribers; deleted events are not included.
    return session_.execute(QStringLiteral("DELETE FROM subscribers WHERE ") + where, params);
}

} // namespace brevlon
