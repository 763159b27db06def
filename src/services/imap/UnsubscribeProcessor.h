#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

namespace brevlon {

class Session;

// One address to unsubscribe, with the request it came from when a scan
// found it (pasted addresses have none).
struct UnsubscribeItem {
    QString address;
    std::optional<QDateTime> request_date;
    QString message_id;
    QString sender;
};

struct UnsubscribeProcessResult {
    enum class Kind { REVOKED, ALREADY_UNSUBSCRIBED, NOT_FOUND, RENEWED_AFTER_REQUEST, OWN_ADDRESS };
    struct Line {
        Kind kind;
        QString address;
        QString text() const;
    };

    bool success = false;
    QString error;
    QList<Line> lines;
    int count(Kind kind) const;
    // The result lines, then the summary block.
    QString report() const;
};

// Revokes consent for a list of addresses in one unit of work: all of it is
// committed, or (after any database failure) none of it. Every revocation
// leaves an audit entry naming its request.
class UnsubscribeProcessor {
  public:
    // Opens its own session. Never throws.
    static UnsubscribeProcessResult process(const QList<UnsubscribeItem>& items, const QStringList& own_addresses);
    static UnsubscribeProcessResult process_in(Session& session, const QList<UnsubscribeItem>& items,
                                               const QStringList& own_addresses);
    // The bulk action on chosen subscribers; returns how many were revoked,
    // or an error with nothing changed.
    static UnsubscribeProcessResult revoke_ids(Session& session, const QList<qint64>& subscriber_ids);
};

} // namespace brevlon
