#pragma once

#include <QString>

namespace brevlon {

// Outcome of one report export: the path written, or why nothing usable was.
struct ExportResult {
    bool success = false;
    QString path;
    QString error;

    static ExportResult written(const QString& path) { return {true, path, {}}; }
    static ExportResult failed(const QString& error) { return {false, {}, error}; }
};

} // namespace brevlon
