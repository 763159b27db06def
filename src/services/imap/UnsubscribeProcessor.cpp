/*
 * Withdraws the consent of subscribers, either for a list of unsubscribe requests or for a list of
 * ids, and reports one line per entry. Each batch runs in a single transaction: the subscriber
 * updates and their audit entries are committed together, or all are rolled back and the result
 * holds only an error. The request path also protects the organisation's own addresses and consent
 * given after the request. Callers with a session use it directly; process opens one for those
 * without.
 */
#include "services/imap/UnsubscribeProcessor.h"

#include "database/Database.h"
#include "database/TransactionGuard.h"
#include "models/AuditActionType.h"
#include "repositories/AuditLogRepository.h"
#include "repositories/SubscriberRepository.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.imap.unsubscribe_processor"));

using Kind = UnsubscribeProcessResult::Kind;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Expects a subscriber who still has consent and a transaction opened by the caller: the update
// and the audit entry use the same session, so a rollback removes both. A null request means the
// bulk path, which has no mail to refer to.
void revoke(Session& session, Subscriber& subscriber, const UnsubscribeItem* request) {
    subscriber.revoke_consent();
    SubscriberRepository(session).update(subscriber);
    nlohmann::ordered_json details{{"email", utf8(subscriber.email())}};
    if (request) {
        // An item with neither Message-ID nor sender did not come from a mail, so it is recorded
        // as manual; either one is enough for "mailbox". The optional details are written only
        // when known, so the log holds no empty fields.
        details["source"] = request->message_id.isEmpty() && request->sender.isEmpty() ? "manual" : "mailbox";
        if (!request->message_id.isEmpty())
            details["message_id"] = utf8(request->message_id);
        if (!request->sender.isEmpty())
            details["sender"] = utf8(request->sender);
        if (request->request_date)
            details["request_date"] = utf8(to_iso_text(*request->request_date));
    } else {
        details["source"] = "bulk";
    }
    AuditLogRepository(session).log(AuditActionType::UNSUBSCRIBE_PROCESSED, QStringLiteral("subscribers"),
                                    subscriber.id(), details);
}

} // namespace

// Markers from the common text fonts: emoji marks show as empty boxes where
// no colour-emoji font is installed.
QString UnsubscribeProcessResult::Line::text() const {
    switch (kind) {
    case Kind::REVOKED:
        return QStringLiteral("✔ %1 - Consent revoked").arg(address);
    case Kind::ALREADY_UNSUBSCRIBED:
        return QStringLiteral("⚪ %1 - Already unsubscribed").arg(address);
    case Kind::NOT_FOUND:
        return QStringLiteral("✖ %1 - Not found in database").arg(address);
    case Kind::RENEWED_AFTER_REQUEST:
        return QStringLiteral("⚪ %1 - Consent given again after this request; left subscribed").arg(address);
    case Kind::OWN_ADDRESS:
        return QStringLiteral("⚪ %1 - The organisation's own address; never unsubscribed").arg(address);
    }
    // Reached only for a value outside the enumeration. The switch has no default, which lets a
    // compiler warn when a new kind lacks its text.
    return QString();
}

int UnsubscribeProcessResult::count(Kind kind) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.kind == kind; }));
}

// Two revoked, one unknown and one own address give Processed 2, Already unsubscribed 0, Not found
// 1, Left subscribed 1, Total 4. The kinds are disjoint, so the counts add up to the total.
QString UnsubscribeProcessResult::report() const {
    QStringList out;
    for (const Line& line : lines)
        out << line.text();
    out << QString() << QString(40, QLatin1Char('=')) << QStringLiteral("Summary:");
    out << QStringLiteral("  Processed: %1").arg(count(Kind::REVOKED));
    out << QStringLiteral("  Already unsubscribed: %1").arg(count(Kind::ALREADY_UNSUBSCRIBED));
    out << QStringLiteral("  Not found: %1").arg(count(Kind::NOT_FOUND));
    // Both kinds leave the subscriber untouched, so they share one summary line, which appears
    // only when there is something to tell.
    const int kept = count(Kind::RENEWED_AFTER_REQUEST) + count(Kind::OWN_ADDRESS);
    if (kept > 0)
        out << QStringLiteral("  Left subscribed: %1").arg(kept);
    out << QStringLiteral("  Total: %1").arg(lines.size());
    return out.join(QLatin1Char('\n'));
}

// Every item adds exactly one line, in the order given, so a report can be read beside the request
// list; an address listed twice gets two lines.
UnsubscribeProcessResult UnsubscribeProcessor::process_in(Session& session, const QList<UnsubscribeItem>& items,
                                                          const QStringList& own_addresses) {
    UnsubscribeProcessResult result;
    // Declared outside the try block so that the handler below can still roll back with it.
    TransactionGuard guard(session, QStringLiteral("unsubscribe processing"));
    try {
        SubscriberRepository repository(session);
        for (const UnsubscribeItem& item : items) {
            // Normalised once, so that the own-address check, the lookup and the reported line all
            // use the same spelling.
            const QString address = item.address.trimmed().toLower();
            // Comes before the lookup, so an own address is kept even when it is also stored as a
            // subscriber.
            if (own_addresses.contains(address, Qt::CaseInsensitive)) {
                result.lines << UnsubscribeProcessResult::Line{Kind::OWN_ADDRESS, address};
                continue;
            }
            std::optional<Subscriber> subscriber = repository.find_by_email(address);
            if (!subscriber) {
                result.lines << UnsubscribeProcessResult::Line{Kind::NOT_FOUND, address};
            } else if (!subscriber->consent_given()) {
                result.lines << UnsubscribeProcessResult::Line{Kind::ALREADY_UNSUBSCRIBED, address};
            } else if (item.request_date && subscriber->consent_date() &&
                       *subscriber->consent_date() > *item.request_date) {
                // Mail is never removed, so old requests come back with every
                // scan: consent given after the request stands.
                result.lines << UnsubscribeProcessResult::Line{Kind::RENEWED_AFTER_REQUEST, address};
            } else {
                // Only consent dated strictly after the request protects a subscriber. Consent of
                // 5 February and a request of 1 March end here, and so do equal dates or a missing
                // date on either side.
                revoke(session, *subscriber, &item);
                result.lines << UnsubscribeProcessResult::Line{Kind::REVOKED, address};
                logger.info(QStringLiteral("Unsubscribed via manual process: %1").arg(address));
            }
        }
        guard.commit();
        // Set only after the commit went through, so a failed commit is not reported as success.
        result.success = true;
        logger.info(
            QStringLiteral("Processed %1 unsubscribe requests: %2 unsubscribed, %3 already unsubscribed, %4 not found")
                .arg(items.size())
                .arg(result.count(Kind::REVOKED))
                .arg(result.count(Kind::ALREADY_UNSUBSCRIBED))
                .arg(result.count(Kind::NOT_FOUND)));
    } catch (const std::exception& e) {
        guard.rollback();
        // The lines gathered so far describe changes that were just undone; a fresh result keeps
        // them out of the report.
        result = UnsubscribeProcessResult();
        result.error = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Unsubscribe processing failed, nothing changed: %1").arg(result.error));
    }
    return result;
}

// Failures while working through the items come back inside the result from process_in. The
// handler here is for what lies around that, such as a session that cannot be opened, and it
// reports in the same form, so the caller has one error path.
UnsubscribeProcessResult UnsubscribeProcessor::process(const QList<UnsubscribeItem>& items,
                                                       const QStringList& own_addresses) {
    try {
        std::unique_ptr<Session> session = Database::get_session();
        UnsubscribeProcessResult result = process_in(*session, items, own_addresses);
        session->close();
        return result;
    } catch (const std::exception& e) {
        UnsubscribeProcessResult result;
        result.error = QString::fromUtf8(e.what());
        return result;
    }
}

// The same all-or-nothing scheme as process_in, but for chosen ids: there is no request date to
// compare, so each subscriber found with consent is revoked.
UnsubscribeProcessResult UnsubscribeProcessor::revoke_ids(Session& session, const QList<qint64>& subscriber_ids) {
    UnsubscribeProcessResult result;
    TransactionGuard guard(session, QStringLiteral("bulk unsubscribe"));
    try {
        SubscriberRepository repository(session);
        for (qint64 id : subscriber_ids) {
            std::optional<Subscriber> subscriber = repository.get_by_id(id);
            if (!subscriber) {
                // Without a subscriber there is no address to show, so the id takes its place in
                // the line.
                result.lines << UnsubscribeProcessResult::Line{Kind::NOT_FOUND, QString::number(id)};
            } else if (!subscriber->consent_given()) {
                // Skipped so that a repeated bulk action neither updates the subscriber nor writes
                // another audit entry.
                result.lines << UnsubscribeProcessResult::Line{Kind::ALREADY_UNSUBSCRIBED, subscriber->email()};
            } else {
                revoke(session, *subscriber, nullptr);
                result.lines << UnsubscribeProcessResult::Line{Kind::REVOKED, subscriber->email()};
            }
        }
        guard.commit();
        result.success = true;
        logger.info(QStringLiteral("Bulk unsubscribe: %1 revoked").arg(result.count(Kind::REVOKED)));
    } catch (const std::exception& e) {
        guard.rollback();
        // As above, nothing was kept, so no line may claim a revocation.
        result = UnsubscribeProcessResult();
        result.error = QString::fromUtf8(e.what());
        logger.error(QStringLiteral("Bulk unsubscribe failed, nothing changed: %1").arg(result.error));
    }
    return result;
}

} // namespace brevlon
