#pragma once

#include <QDateTime>

#include <optional>

namespace brevlon {

// One subscriber's delivery and engagement figures, from which the engagement
// fields of segment rules are computed.
struct EngagementStats {
    qint64 emails_received = 0; // delivery-log rows, any status
    qint64 opens = 0;           // "open" events
    qint64 clicks = 0;          // "click" events
    std::optional<QDateTime> last_email;
    std::optional<QDateTime> last_open;
    std::optional<QDateTime> last_click;
};

// Which parts of EngagementStats a set of rules reads; each part is one query.
struct EngagementNeeds {
    bool delivery_counts = false;
    bool delivery_dates = false;
    bool event_counts = false;
    bool event_dates = false;

    bool deliveries() const { return delivery_counts || delivery_dates; }
    bool events() const { return event_counts || event_dates; }
    bool any() const { return deliveries() || events(); }
    EngagementNeeds& operator|=(const EngagementNeeds& other) {
        delivery_counts |= other.delivery_counts;
        delivery_dates |= other.delivery_dates;
        event_counts |= other.event_counts;
        event_dates |= other.event_dates;
        return *this;
    }
};

} // namespace brevlon
