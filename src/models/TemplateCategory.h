/*
 * Defines the template categories with two parallel name tables, one of lower-case identifiers and
 * one of display texts, both matched to the enumerators by position.
 */
#pragma once

#include "models/EnumValues.h"

namespace brevlon {

// Inserting or reordering an enumerator means changing both arrays the same way, or names shift to
// the wrong category.
enum class TemplateCategory { NEWSLETTER, ANNOUNCEMENT, APPEAL, EVENT, THANK_YOU, WELCOME, UPDATE, ALERT };

template <> struct EnumInfo<TemplateCategory> {
    static constexpr std::array<const char*, 8> names{"newsletter", "announcement", "appeal", "event",
                                                      "thank_you",  "welcome",      "update", "alert"};
};

// Names shown to the user, in declaration order.
inline QString display_name(TemplateCategory category) {
    static constexpr std::array<const char*, 8> names{"Newsletter",       "Announcement", "Donation Appeal",
                                                      "Event Invitation", "Thank You",    "Welcome",
                                                      "General Update",   "Alert/Urgent"};
    // The enumerator's value is the index: APPEAL is 2 and gives "Donation Appeal".
    return QString::fromLatin1(names[static_cast<size_t>(category)]);
}

} // namespace brevlon
