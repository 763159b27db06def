/*
 * Hides MainWindow and the theme manager behind two static calls, so callers need neither header.
 */
#include "ui/MainWindowFactory.h"

#include "ui/MainWindow.h"
#include "ui/theme/ThemeManager.h"

namespace brevlon {

std::unique_ptr<QMainWindow> MainWindowFactory::create() {
    return std::make_unique<MainWindow>();
}

void MainWindowFactory::apply_accessibility_settings() {
    get_theme_manager().apply_settings();
}

} // namespace brevlon
