#pragma once

#include "models/EnumValues.h"

#include <QList>
#include <QStringList>

namespace brevlon {

enum class TagOperation { ADD, REMOVE };

template <> struct EnumInfo<TagOperation> { static constexpr std::array<const char*, 2> names{"add", "remove"}; };

// Tags to add to, or remove from, many subscribers at once.
struct BulkTagRequest {
    TagOperation operation = TagOperation::ADD;
    QStringList tags; // lower-cased, each once, in input order
    QList<qint64> subscriber_ids;
    int subscriber_count = 0;
};

} // namespace brevlon
