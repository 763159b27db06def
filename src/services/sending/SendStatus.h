#pragma once

#include "models/EnumValues.h"

namespace brevlon {

// Outcome of one send attempt; the text value is what results and logs carry.
enum class SendStatus { SUCCESS, FAILED, RATE_LIMITED, INVALID_REQUEST, UNAUTHORIZED, TIMEOUT };

template <> struct EnumInfo<SendStatus> {
    static constexpr std::array<const char*, 6> names{"success",         "failed",       "rate_limited",
                                                      "invalid_request", "unauthorized", "timeout"};
};

} // namespace brevlon
