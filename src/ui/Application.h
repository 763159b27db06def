#pragma once

#include <QString>

namespace brevlon {

// The start-up sequence: logging, environment check, Qt application,
// database, accessibility settings, main window, event loop.
class Application {
  public:
    static int run(int argc, char* argv[]);
    // Name, organisation and version: they decide the per-user folders, so
    // they are set before anything looks for a file.
    static void set_identity();
    // Steps after the Qt application exists: identity and style.
    static void configure_application();
    // The log file written by this run; empty when none could be opened.
    static QString log_file_path();
    // Database, accessibility settings, main window, event loop. Returns the exit status.
    static int start();
    static void setup_logging(const char* level_name = "INFO");
    static bool validate_environment();
    static bool initialize_database();
    // False on a desktop system without any display to open a window on.
    static bool has_display();
};

} // namespace brevlon
