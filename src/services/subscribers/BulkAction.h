#pragma once

#include "repositories/SubscriberSelection.h"

#include <QStringList>

namespace brevlon {

// One bulk action over a selection of subscribers.
struct BulkAction {
    enum class Kind { ADD_TAGS, REMOVE_TAGS, UNSUBSCRIBE, DELETE };

    Kind kind = Kind::ADD_TAGS;
    SubscriberSelection selection;
    QStringList tags; // for the tag actions
};

// What a bulk action did: all of it, or (success false) nothing at all.
struct BulkResult {
    bool success = false;
    qint64 affected = 0;
    QString message;
};

} // namespace brevlon
