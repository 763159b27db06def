#pragma once

namespace brevlon {

// The start-up sequence: logging, environment check, Qt application,
// database, accessibility settings, main window, event loop.
class Application {
  public:
    static int run(int argc, char* argv[]);
    // Steps after the Qt application exists: name, version, style.
    static void configure_application();
    // Database, accessibility settings, main window, event loop. Returns the exit status.
    static int start();
    static void setup_logging(const char* level_name = "INFO");
    static bool validate_environment();
    static bool initialize_database();
    // False on a desktop system without any display to open a window on.
    static bool has_display();
};

} // namespace brevlon
