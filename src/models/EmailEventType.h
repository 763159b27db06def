/*
 * Defines the event types, the text each is stored as, and the two groups that EmailEvent uses to
 * classify an event.
 */
#pragma once

#include "models/EnumValues.h"

#include <vector>

namespace brevlon {

enum class EmailEventType {
    PROCESSED,
    DROPPED,
    DELIVERED,
    DEFERRED,
    BOUNCE,
    OPEN,
    CLICK,
    SPAM_REPORT,
    UNSUBSCRIBE,
    GROUP_UNSUBSCRIBE,
    GROUP_RESUBSCRIBE
};

// Names are found by enumerator position, so both lists must keep the same order and length.
// SPAM_REPORT is stored as "spamreport", without an underscore.
template <> struct EnumInfo<EmailEventType> {
    static constexpr std::array<const char*, 11> names{
        "processed", "dropped",    "delivered",   "deferred",          "bounce",           "open",
        "click",     "spamreport", "unsubscribe", "group_unsubscribe", "group_resubscribe"};
};

inline std::vector<EmailEventType> engagement_events() {
    return {EmailEventType::OPEN, EmailEventType::CLICK};
}

inline std::vector<EmailEventType> negative_events() {
    return {EmailEventType::BOUNCE, EmailEventType::SPAM_REPORT, EmailEventType::UNSUBSCRIBE, EmailEventType::DROPPED};
}

} // namespace brevlon
