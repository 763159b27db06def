// CSV import and export and unsubscribe requests from the main window. The
// import and export work in sessions of their own on worker threads, and
// unsubscribe processing in its own unit of work; the window reloads its
// list afterwards.
#include "ui/MainWindow.h"
#include "ui/subscribers/CSVExportDialog.h"
#include "ui/subscribers/ProcessUnsubscribesDialog.h"
#include "ui/wizards/CSVImportWizard.h"
#include "utils/Logger.h"

namespace brevlon {

namespace {

QString subscribers_text(int count) {
    return count == 1 ? QStringLiteral("subscriber") : QStringLiteral("subscribers");
}

} // namespace

void MainWindow::import_subscribers(const QString& initial_file) {
    CSVImportWizard wizard(session_.get(), this, initial_file);
    connect(&wizard, &CSVImportWizard::import_completed, this, [this](int count) {
        reload_subscribers();
        update_status_bar();
        show_status(QStringLiteral("Successfully imported %1 %2").arg(count).arg(subscribers_text(count)), 5000);
    });
    wizard.exec();
}

void MainWindow::export_subscribers() {
    CSVExportDialog dialog(*session_, this);
    connect(&dialog, &CSVExportDialog::export_completed, this, [this](int count) {
        show_status(QStringLiteral("Successfully exported %1 %2").arg(count).arg(subscribers_text(count)), 5000);
    });
    dialog.exec();
}

void MainWindow::process_unsubscribes() {
    ProcessUnsubscribesDialog dialog(this);
    dialog.exec();
    reload_subscribers();
    update_status_bar();
}

} // namespace brevlon
