#pragma once

#include <QString>

namespace brevlon {

// Where the application keeps its files for the current user, whatever the
// folder it was started from (a desktop launcher starts it in $HOME).
class AppPaths {
  public:
    // The per-user data folder (QStandardPaths::AppDataLocation); depends on
    // the application and organisation names, so set those first.
    static QString data_dir();
    static QString log_dir();
};

} // namespace brevlon
