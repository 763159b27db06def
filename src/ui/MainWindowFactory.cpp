#include "ui/MainWindowFactory.h"

#include "ui/theme/ThemeManager.h"

namespace brevlon {

std::unique_ptr<QMainWindow> MainWindowFactory::create() {
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("Non-Profit Brevlon"));
    window->resize(1200, 800);
    return window;
}

void MainWindowFactory::apply_accessibility_settings() {
    get_theme_manager().apply_settings();
}

} // namespace brevlon
