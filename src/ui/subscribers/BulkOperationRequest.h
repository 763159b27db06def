#pragma once

#include "models/EnumValues.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace brevlon {

enum class BulkOperationType { ADD_TAGS, REMOVE_TAGS, UNSUBSCRIBE, DELETE };

template <> struct EnumInfo<BulkOperationType> {
    static constexpr std::array<const char*, 4> names{"add_tags", "remove_tags", "unsubscribe", "delete"};
};

// How a selection of subscribers was made.
enum class SelectionMode { NONE, CURRENT_PAGE, FILTERED, ALL };

template <> struct EnumInfo<SelectionMode> {
    static constexpr std::array<const char*, 4> names{"none", "current_page", "filtered", "all"};
};

// One bulk action the user asked for over a selection of subscribers.
struct BulkOperationRequest {
    BulkOperationType operation = BulkOperationType::ADD_TAGS;
    QList<qint64> subscriber_ids;
    SelectionMode selection_mode = SelectionMode::NONE;
    std::optional<QStringList> tags;
    int total_count = 0;
};

} // namespace brevlon
