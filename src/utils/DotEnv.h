#pragma once

#include <QString>

namespace brevlon {

// Loads NAME=value lines into the environment; variables already set win.
class DotEnv {
  public:
    // ".env" found by searching from the working directory upward; empty when none.
    static QString find_default();
    // Loads the given file, or the default one when path is empty. Returns false when no file was read.
    static bool load(const QString& path = QString());
};

} // namespace brevlon
