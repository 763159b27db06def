/*
 * Decides whether the setup wizard is due from the stored settings and a process-wide switch, and
 * names the per-user folder. The switch and the folder override are function-local statics,
 * created on first use, so they do not depend on the order of static initialisation.
 */
#include "services/FirstRunCheck.h"

#include "services/SettingsManager.h"

#include <QDir>

#include <atomic>

namespace brevlon {

namespace {

std::atomic<bool>& enabled_flag() {
    static std::atomic<bool> flag{true};
    return flag;
}

QString& folder_override() {
    static QString folder;
    return folder;
}

} // namespace

bool FirstRunCheck::wizard_due(const SettingsManager& settings) {
    if (!enabled() || settings.is_setup_complete())
        return false;
    return !settings.get_value(QLatin1String(SettingsManager::KEY_PROVIDER)).isValid();
}

void FirstRunCheck::set_enabled(bool enabled) {
    enabled_flag() = enabled;
}

bool FirstRunCheck::enabled() {
    return enabled_flag();
}

QString FirstRunCheck::user_folder() {
    // An empty override means none is set, so set_user_folder with an empty string restores the
    // default.
    if (!folder_override().isEmpty())
        return folder_override();
    return QDir::home().filePath(QString::fromLatin1(USER_FOLDER_NAME));
}

void FirstRunCheck::set_user_folder(const QString& folder) {
    folder_override() = folder;
}

} // namespace brevlon
