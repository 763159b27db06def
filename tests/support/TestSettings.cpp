#include "support/TestSettings.h"

#include "services/FirstRunCheck.h"
#include "services/SettingsManager.h"
#include "services/sending/EndpointDefaults.h"
#include "support/TestPeers.h"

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
        // Windows that test a connection on their own (the settings page
        // does at start when a key is stored) must reach local peers only.
        const TestPeers peers = TestPeers::from_env();
        EndpointOverrides local;
        local.sendgrid_base_url = peers.available() ? peers.api_base_url : QStringLiteral("http://127.0.0.1:9/v3");
        local.ca_file = peers.available() ? peers.ca_path : QString();
        EndpointDefaults::set(local);
        // Windows open over fresh settings here; the getting-started wizard
        // would stop them. Tests of the first start turn it on again.
        FirstRunCheck::set_enabled(false);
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
