#pragma once

#include <QString>

#include <optional>

namespace brevlon {

// Outcome of storing or deleting a secret. A success may still carry a
// warning in error_message (the secret went to memory only).
struct StorageResult {
    bool success = false;
    std::optional<QString> error_message;
    std::optional<QString> storage_backend;
};

} // namespace brevlon
