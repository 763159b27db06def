#pragma once

#include <QString>

namespace brevlon {

// A delivery whose message was handed over without an answer is kept as
// failed with an error that begins with this text. It is never sent again
// unless the user agrees to, since it may have arrived.
inline const QString OUTCOME_UNKNOWN_ERROR = QStringLiteral("Outcome unknown");

inline bool is_outcome_unknown(const QString& delivery_error) {
    return delivery_error.startsWith(OUTCOME_UNKNOWN_ERROR);
}

} // namespace brevlon
