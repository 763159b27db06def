#pragma once

#include <QString>

namespace brevlon {

class SettingsManager;

// Whether the getting-started wizard opens at start, and the per-user folder
// that holds its progress file and completion marker.
class FirstRunCheck {
  public:
    static constexpr const char* USER_FOLDER_NAME = ".velmora-brevlon";

    // Setup is not complete and no provider was ever chosen: someone who
    // configured the application on the Settings page is not sent through it.
    static bool wizard_due(const SettingsManager& settings);

    // Test fixtures open windows over fresh settings and turn the wizard off;
    // tests of the first start turn it on again.
    static void set_enabled(bool enabled);
    static bool enabled();

    // "~/.velmora-brevlon" unless tests point it elsewhere.
    static QString user_folder();
    static void set_user_folder(const QString& folder);
};

} // namespace brevlon
