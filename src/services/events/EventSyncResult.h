#pragma once

#include <QStringList>

namespace brevlon {

// What processing event payloads did. A created or skipped payload and an
// error each count as processed; an updated delivery log only as updated.
struct EventSyncResult {
    qint64 processed = 0;
    qint64 created = 0;
    qint64 updated = 0;
    qint64 skipped = 0;
    QStringList errors;

    EventSyncResult& operator+=(const EventSyncResult& other) {
        processed += other.processed;
        created += other.created;
        updated += other.updated;
        skipped += other.skipped;
        errors += other.errors;
        return *this;
    }
};

} // namespace brevlon
