#pragma once

#include "models/EnumValues.h"

namespace brevlon {

// Outcome of one send attempt; the text value is what results and logs carry.
// TIMEOUT: no answer before the message was handed over, so trying again
// cannot double it. OUTCOME_UNKNOWN: the message was handed over and the
// answer never came; it may have been accepted. DEFERRED: a temporary
// refusal (4xx) that asks to try again later. INSECURE: the run would have
// sent the password unencrypted and stopped instead.
enum class SendStatus {
    SUCCESS,
    FAILED,
    RATE_LIMITED,
    INVALID_REQUEST,
    UNAUTHORIZED,
    TIMEOUT,
    OUTCOME_UNKNOWN,
    DEFERRED,
    INSECURE
};

template <> struct EnumInfo<SendStatus> {
    static constexpr std::array<const char*, 9> names{"success",         "failed",       "rate_limited",
                                                      "invalid_request", "unauthorized", "timeout",
                                                      "outcome_unknown", "deferred",     "insecure"};
};

} // namespace brevlon
