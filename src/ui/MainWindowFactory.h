#pragma once

#include <QMainWindow>

#include <memory>

namespace brevlon {

// Builds the application's main window and applies the stored display settings.
class MainWindowFactory {
  public:
    static std::unique_ptr<QMainWindow> create();
    static void apply_accessibility_settings();
};

} // namespace brevlon
