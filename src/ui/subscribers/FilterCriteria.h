/*
 * Describes how a subscriber list is narrowed, and can tell whether it narrows anything, compare
 * itself with another filter and turn into a map.
 */
#pragma once

#include "models/EnumValues.h"

#include <QStringList>
#include <QVariantMap>

namespace brevlon {

enum class ConsentStatus { ALL, CONSENTED, NOT_CONSENTED };

// The names follow the order of the enumerators; a new status needs a name at the same position.
template <> struct EnumInfo<ConsentStatus> {
    static constexpr std::array<const char*, 3> names{"all", "consented", "not_consented"};
};

// What a subscriber list is narrowed to.
struct FilterCriteria {
    QString search_text;
    ConsentStatus consent_status = ConsentStatus::ALL;
    QStringList tags;
    QString tag_logic = QStringLiteral("OR");

    // tag_logic does not count, since without tags it has nothing to combine.
    bool is_active() const { return !search_text.isEmpty() || consent_status != ConsentStatus::ALL || !tags.isEmpty(); }
    QVariantMap to_dict() const {
        return {{QStringLiteral("search_text"), search_text},
                {QStringLiteral("consent_status"), enum_value(consent_status)},
                {QStringLiteral("tags"), tags},
                {QStringLiteral("tag_logic"), tag_logic}};
    }
    bool operator==(const FilterCriteria&) const = default;
};

} // namespace brevlon
