// Export of the subscriber page's selection, its filter's matches or every
// subscriber. The file is written on a worker with its own session while the
// window waits.
#include "repositories/SubscriberBulkRepository.h"
#include "services/import_export/ScopedSubscriberExport.h"
#include "ui/MainWindow.h"
#include "ui/subscribers/BulkOperationsToolbar.h"
#include "ui/subscribers/ExportSubscriberDialog.h"
#include "ui/subscribers/SubscriberPageView.h"
#include "utils/Logger.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QtConcurrent>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.main_window"));

// Counts first, then lets the dialog choose a scope. Selection and filter are read once, before
// the dialog opens, so the export uses the same ones the displayed counts were made from.
void MainWindow::export_subscriber_scope() {
    const QList<qint64> selected = subscriber_page_->bulk_toolbar()->selected_ids();
    const SubscriberFilter filter = subscriber_page_->filter();
    qint64 filtered = 0;
    qint64 total = 0;
    try {
        SubscriberBulkRepository counts(*session_);
        total = counts.count(SubscriberSelection::matching({}));
        // An empty filter matches everyone, so the total is reused and a second count query is
        // saved.
        filtered = filter.is_empty() ? total : counts.count(SubscriberSelection::matching(filter));
    } catch (const std::exception& e) {
        logger.error(QStringLiteral("Failed to count subscribers for export: %1").arg(QString::fromUtf8(e.what())));
        QMessageBox::critical(this, QStringLiteral("Export Failed"),
                              QStringLiteral("Failed to export subscribers:\n%1").arg(QString::fromUtf8(e.what())));
        return;
    }
    ExportSubscriberDialog dialog(int(selected.size()), int(filtered), int(total), this);
    connect(&dialog, &ExportSubscriberDialog::export_requested, this, [&](const ExportOptions& options) {
        // Starts as every subscriber; SELECTED and FILTERED replace it, and any other scope keeps
        // the default.
        SubscriberSelection selection = SubscriberSelection::matching({});
        if (options.scope == ExportScope::SELECTED)
            selection = SubscriberSelection::of(selected);
        else if (options.scope == ExportScope::FILTERED)
            selection = SubscriberSelection::matching(filter);
        // The local event loop keeps the window painting while this slot waits for the worker.
        // finished is connected before setFuture(), so a quick export cannot end unnoticed.
        QFutureWatcher<ExportResult> watcher;
        QEventLoop loop;
        connect(&watcher, &QFutureWatcher<ExportResult>::finished, &loop, &QEventLoop::quit);
        // Selection and options are captured by value, so the worker shares neither the dialog's
        // data nor the window's session.
        watcher.setFuture(QtConcurrent::run(
            [selection, options] { return ScopedSubscriberExport::run_in_own_session(selection, options); }));
        // Calling quit() on a loop that has not started has no effect, so a watcher that is
        // already finished must skip exec() or the wait would not end.
        if (!watcher.isFinished())
            loop.exec();
        const ExportResult result = watcher.result();
        if (result.success) {
            dialog.show_success(result.record_count, result.file_path.value_or(QString()));
            show_status(QStringLiteral("Successfully exported %1 subscriber%2")
                            .arg(result.record_count)
                            .arg(result.record_count == 1 ? QString() : QStringLiteral("s")),
                        5000);
        } else {
            dialog.show_error(result.error_message);
        }
    });
    dialog.exec();
    bring_to_front();
}

} // namespace brevlon
