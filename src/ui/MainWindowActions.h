#pragma once

#include <array>

class QAction;

namespace brevlon {

// The menu actions of the main window. An action whose feature this version
// does not offer yet exists, but is disabled.
struct MainWindowActions {
    QAction* import_subscribers = nullptr;
    QAction* export_subscribers = nullptr;
    QAction* exit = nullptr;
    QAction* add_subscriber = nullptr;
    std::array<QAction*, 5> views{};
    QAction* new_campaign = nullptr;
    QAction* process_unsubscribes = nullptr;
    QAction* manage_tags = nullptr;
    QAction* getting_started = nullptr;
    QAction* user_guide = nullptr;
    QAction* faq = nullptr;
    QAction* troubleshooting = nullptr;
    QAction* whats_new = nullptr;
    QAction* about = nullptr;
};

} // namespace brevlon
