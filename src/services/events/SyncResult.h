#pragma once

#include <QMetaType>
#include <QStringList>

namespace brevlon {

// Outcome of a sync run over several campaigns.
struct SyncResult {
    qint64 campaigns_synced = 0;
    qint64 events_created = 0;
    qint64 deliveries_updated = 0;
    QStringList errors;
    // Runs that worked but left something out (an answer cut at the limit).
    QStringList warnings;
};

} // namespace brevlon

Q_DECLARE_METATYPE(brevlon::SyncResult)
