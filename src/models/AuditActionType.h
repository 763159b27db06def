/*
 * Defines the closed set of actions an audit entry can carry and the text stored for each.
 * AuditLog keeps the text, not the enumerator, and uses this table to check new values and to turn
 * stored ones back.
 */
#pragma once

#include "models/EnumValues.h"

namespace brevlon {

enum class AuditActionType {
    SUBSCRIBER_ADDED,
    SUBSCRIBER_UPDATED,
    SUBSCRIBER_DELETED,
    SUBSCRIBER_IMPORTED,
    SUBSCRIBER_EXPORTED,
    CONSENT_GIVEN,
    CONSENT_REVOKED,
    CAMPAIGN_CREATED,
    CAMPAIGN_UPDATED,
    CAMPAIGN_DELETED,
    CAMPAIGN_SENT,
    CAMPAIGN_SCHEDULED,
    EMAIL_DELIVERED,
    EMAIL_BOUNCED,
    EMAIL_OPENED,
    EMAIL_CLICKED,
    UNSUBSCRIBE_REQUESTED,
    UNSUBSCRIBE_PROCESSED,
    SYSTEM_STARTUP,
    SYSTEM_SHUTDOWN,
    CONFIG_CHANGED
};

template <> struct EnumInfo<AuditActionType> {
    // Names stand in enumerator order: CONSENT_GIVEN has value 5 and names[5] is "consent_given".
    // A new action needs its name at the same position and a larger array size; with too few names
    // the last slots would be null pointers.
    static constexpr std::array<const char*, 21> names{
        "subscriber_added",      "subscriber_updated",    "subscriber_deleted", "subscriber_imported",
        "subscriber_exported",   "consent_given",         "consent_revoked",    "campaign_created",
        "campaign_updated",      "campaign_deleted",      "campaign_sent",      "campaign_scheduled",
        "email_delivered",       "email_bounced",         "email_opened",       "email_clicked",
        "unsubscribe_requested", "unsubscribe_processed", "system_startup",     "system_shutdown",
        "config_changed"};
};

} // namespace brevlon
