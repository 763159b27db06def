#pragma once

#include <QList>
#include <QString>

namespace brevlon {

// Who a campaign send goes to, and how that list was found.
struct ResolvedRecipients {
    enum class Source {
        ALL_CONSENTED,   // no segment chosen
        SEGMENT,         // the consenting members of the segment
        SEGMENT_MISSING, // the segment is gone: every consenting subscriber
        OWED,            // Retry Send: the earlier run's deliveries not yet sent
    };

    QList<qint64> subscriber_ids; // in id order
    Source source = Source::ALL_CONSENTED;
    QString segment_name; // set for SEGMENT
};

} // namespace brevlon
