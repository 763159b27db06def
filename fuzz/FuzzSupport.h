#pragma once

#include "utils/Logger.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace brevlon::fuzz {

// Parsers log what they reject; at fuzzing speed that is only noise.
inline void quiet_logging() {
    static const bool done = [] {
        Logger::clear_handlers();
        Logger::set_root_level(LogLevel::Critical);
        return true;
    }();
    (void)done;
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace brevlon::fuzz
