#pragma once

#include "repositories/DeliveryLogRepository.h"

#include <QHash>

namespace brevlon {

// Finds the delivery log a provider message id belongs to. The provider
// reports a message as the id it answered at send time followed by a
// per-recipient suffix ("<id>.filter…"), so a stored id matches exactly or as
// the part before one of the reported id's dots. Empty and "unknown" stored
// ids (a send answered without an id) are shared by many logs and match nothing.
class DeliveryLogMatcher {
  public:
    explicit DeliveryLogMatcher(DeliveryLogRepository& logs) : logs_(logs) {}

    // Throws DatabaseError when several logs carry the matching id.
    std::optional<DeliveryLog> find(const QString& reported_id);

    static bool is_matchable(const QString& stored_id) {
        return !stored_id.isEmpty() && stored_id != QLatin1String("unknown");
    }

  private:
    DeliveryLogRepository& logs_;
    QHash<QString, qint64> known_; // reported id -> log id, for repeated payloads of one message
};

} // namespace brevlon
