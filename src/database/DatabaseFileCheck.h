#pragma once

#include <QString>

#include <optional>

namespace brevlon {

// What would make a database path unusable, found before the application
// touches the file: an in-memory or option-laden address, a read-only file
// or folder, or an SQLite file of another program (one holding other tables
// and none of this application's). Nothing is written.
class DatabaseFileCheck {
  public:
    // Why the path cannot be used, or none.
    static std::optional<QString> problem(const QString& path);
    // "~" and "~/..." as the user's home folder; other paths as they are.
    static QString expand_home(const QString& path);
};

} // namespace brevlon
