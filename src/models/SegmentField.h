/*
 * Lists the subscriber properties a rule can test and gives each a text, which SegmentRule stores
 * in its field column and checks on input.
 */
#pragma once

#include "models/EnumValues.h"

namespace brevlon {

// The subscriber property a segment rule tests: stored columns, the e-mail
// domain, and values computed from delivery logs and email events.
enum class SegmentField {
    EMAIL,
    NAME,
    TAGS,
    CONSENT_GIVEN,
    CONSENT_DATE,
    CREATED_AT,
    UPDATED_AT,
    EMAIL_DOMAIN,
    TOTAL_EMAILS_RECEIVED,
    TOTAL_OPENS,
    TOTAL_CLICKS,
    OPEN_RATE,
    CLICK_RATE,
    LAST_EMAIL_DATE,
    LAST_OPEN_DATE,
    LAST_CLICK_DATE,
    DAYS_SINCE_LAST_ENGAGEMENT
};

// Texts stand in enumerator order: TOTAL_OPENS is at position 9 counting from 0, and so is
// "total_opens". A new enumerator needs its text at the same position.
template <> struct EnumInfo<SegmentField> {
    // The size must grow with the enumeration: too many texts do not compile, but too few leave
    // null pointers at the end. Changing a text leaves existing rule rows with the old one, for
    // which SegmentRule::get_field returns empty.
    static constexpr std::array<const char*, 17> names{"email",
                                                       "name",
                                                       "tags",
                                                       "consent_given",
                                                       "consent_date",
                                                       "created_at",
                                                       "updated_at",
                                                       "email_domain",
                                                       "total_emails_received",
                                                       "total_opens",
                                                       "total_clicks",
                                                       "open_rate",
                                                       "click_rate",
                                                       "last_email_date",
                                                       "last_open_date",
                                                       "last_click_date",
                                                       "days_since_last_engagement"};
};

} // namespace brevlon
