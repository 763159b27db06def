// The getting-started wizard from the main window: shown on a first start
// and from the Help menu.
#include "database/Engine.h"
#include "services/CredentialStore.h"
#include "services/FirstRunCheck.h"
#include "services/SettingsManager.h"
#include "ui/MainWindow.h"
#include "ui/settings/SettingsView.h"
#include "ui/wizards/GettingStartedWizard.h"
#include "utils/Logger.h"

#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.main_window"));

void MainWindow::run_getting_started_wizard() {
    auto* settings_view = views_->findChild<SettingsView*>();
    // The wizard writes settings the page would otherwise overwrite later.
    if (settings_view && !settings_view->confirm_leave())
        return;
    SettingsManager& settings = get_settings_manager();
    GettingStartedWizard wizard(settings, get_credential_store(), FirstRunCheck::user_folder(),
                                Engine::instance().path(), this);
    bool finished = false;
    QString import_file;
    connect(&wizard, &GettingStartedWizard::wizard_completed, this, [&](const QString& file) {
        finished = true;
        import_file = file;
    });
    wizard.exec();
    if (!finished)
        return;
    settings.set_setup_complete(true);
    if (settings_view)
        settings_view->reload_stored();
    else
        SettingsView::reload_providers();
    const QStringList problems = wizard.secret_problems();
    if (!problems.isEmpty()) {
        logger.warning(QStringLiteral("Getting Started wizard could not store every secret for good"));
        QMessageBox::warning(this, QStringLiteral("Credential Storage"),
                             problems.join(QStringLiteral("\n\n")) +
                                 QStringLiteral("\n\nYou can enter it again later on the Settings page."));
    }
    show_status(QStringLiteral("Setup complete"), 5000);
    // The import wizard opens once the first-run wizard has closed.
    if (!import_file.isEmpty())
        QTimer::singleShot(0, this, [this, import_file] { import_subscribers(import_file); });
}

} // namespace brevlon
