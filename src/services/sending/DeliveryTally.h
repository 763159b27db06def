#pragma once

#include <QList>
#include <QtGlobal>

namespace brevlon {

class Session;

// Where a campaign's deliveries stand, read from its delivery logs: what
// went out, failed, may have gone out (outcome unknown) and is still owed.
// The logs, not a run's own counters, decide what the user is told, since
// a run that ends on a database error cannot count.
struct DeliveryTally {
    qint64 sent = 0;   // delivered, opened and clicked included
    qint64 failed = 0; // bounced included, outcome unknown not
    qint64 unknown = 0;
    qint64 queued = 0;
    // Subscribers still owed the campaign: queued or failed, unknown outcome not.
    QList<qint64> owed_ids;
    // Subscribers whose message may have arrived.
    QList<qint64> unknown_ids;

    bool has_deliveries() const { return sent + failed + unknown + queued > 0; }
    // Every delivery went out: nothing owed, nothing in doubt.
    bool complete() const { return sent > 0 && queued == 0 && unknown == 0; }

    // Only reads; database errors propagate.
    static DeliveryTally of_campaign(Session& session, qint64 campaign_id);
};

} // namespace brevlon
