#include "support/TestSettings.h"

#include "services/SettingsManager.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace brevlon::test {

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

QSettings open_store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromLatin1(SettingsManager::ORGANIZATION_NAME),
                     QString::fromLatin1(SettingsManager::APPLICATION_NAME));
}

} // namespace

QString TestSettings::install() {
    static const bool installed = [] {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder().path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder().path());
        return true;
    }();
    Q_UNUSED(installed);
    return folder().path();
}

QString TestSettings::file_path() {
    install();
    return open_store().fileName();
}

void TestSettings::clear() {
    install();
    QSettings store = open_store();
    store.clear();
    store.sync();
}

} // namespace brevlon::test
