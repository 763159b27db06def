#pragma once

#include "models/EnumValues.h"

#include <QList>

namespace brevlon {

// How subscribers are deleted; only permanent deletion exists.
enum class DeleteMode { HARD };

template <> struct EnumInfo<DeleteMode> { static constexpr std::array<const char*, 1> names{"hard"}; };

// A confirmed deletion of subscribers.
struct DeleteRequest {
    QList<qint64> subscriber_ids;
    DeleteMode mode = DeleteMode::HARD;
    bool confirmed = true;
};

} // namespace brevlon
