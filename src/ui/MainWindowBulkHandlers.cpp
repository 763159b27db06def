// Bulk actions of the subscriber page: the window asks what is needed, runs
// the action on a worker with its own session, and reloads what it changed.
#include "services/subscribers/BulkOperationService.h"
#include "ui/MainWindow.h"
#include "ui/subscribers/BulkOperationsToolbar.h"
#include "ui/subscribers/BulkProgressDialog.h"
#include "ui/subscribers/BulkTagDialog.h"
#include "ui/subscribers/SubscriberListView.h"
#include "ui/subscribers/SubscriberPageView.h"
#include "utils/Logger.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QtConcurrent>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.main_window"));

namespace {

// Maps the toolbar's request to the form the service runs. The switch names each operation
// explicitly and has no default, so a new operation needs a case here as well as a title in
// run_bulk_action.
BulkAction action_for(const BulkOperationRequest& request) {
    BulkAction action;
    switch (request.operation) {
    case BulkOperationType::ADD_TAGS:
        action.kind = BulkAction::Kind::ADD_TAGS;
        break;
    case BulkOperationType::REMOVE_TAGS:
        action.kind = BulkAction::Kind::REMOVE_TAGS;
        break;
    case BulkOperationType::UNSUBSCRIBE:
        action.kind = BulkAction::Kind::UNSUBSCRIBE;
        break;
    case BulkOperationType::DELETE:
        action.kind = BulkAction::Kind::DELETE;
        break;
    }
    action.selection = SubscriberSelection::of(request.subscriber_ids);
    // A request that carries no tags becomes an empty list.
    action.tags = request.tags.value_or(QStringList());
    return action;
}

} // namespace

// Nothing runs before the user has confirmed: tag operations go through the tag dialog, the others
// through a question whose default is No. An empty selection returns before any dialog opens.
void MainWindow::bulk_operation(const BulkOperationRequest& request) {
    if (request.subscriber_ids.isEmpty())
        return;
    const qsizetype count = request.subscriber_ids.size();
    // A copy, because the tag dialog may still change the operation and the tags.
    BulkOperationRequest confirmed = request;
    if (request.operation == BulkOperationType::ADD_TAGS || request.operation == BulkOperationType::REMOVE_TAGS) {
        BulkTagDialog dialog(
            request.subscriber_ids,
            request.operation == BulkOperationType::ADD_TAGS ? TagOperation::ADD : TagOperation::REMOVE, this);
        // Stays false unless the dialog emits its confirmation, so closing it in another way
        // abandons the action. The lambda may write to these locals by reference because exec()
        // blocks until the dialog is done.
        bool chosen = false;
        connect(&dialog, &BulkTagDialog::tag_operation_confirmed, this, [&](const BulkTagRequest& tags) {
            chosen = true;
            // The dialog's answer wins over the operation it was opened with.
            confirmed.operation =
                tags.operation == TagOperation::ADD ? BulkOperationType::ADD_TAGS : BulkOperationType::REMOVE_TAGS;
            confirmed.tags = tags.tags;
        });
        dialog.exec();
        bring_to_front();
        if (!chosen)
            return;
    } else {
        const bool deleting = request.operation == BulkOperationType::DELETE;
        const QString question =
            deleting
                ? QStringLiteral("Permanently delete %1 subscriber(s)?\n\nThis action cannot be undone.").arg(count)
                : QStringLiteral("Unsubscribe %1 subscriber(s)? They will receive no further campaigns.").arg(count);
        const auto answer = QMessageBox::question(
            this, deleting ? QStringLiteral("Delete Subscribers") : QStringLiteral("Unsubscribe Subscribers"), question,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        bring_to_front();
        if (answer != QMessageBox::Yes)
            return;
    }
    run_bulk_action(action_for(confirmed), static_cast<int>(count));
}

// Runs the action on a pool thread while a local event loop keeps the window responsive, and
// returns only after the pages have been reloaded.
void MainWindow::run_bulk_action(const BulkAction& action, int count) {
    // Indexed by the numeric value of BulkAction::Kind, so the titles must keep the order of that
    // enum.
    static const char* const names[] = {"Adding tags", "Removing tags", "Unsubscribing", "Deleting"};
    BulkProgressDialog progress(QString::fromLatin1(names[static_cast<int>(action.kind)]), count, this);
    QFutureWatcher<BulkResult> watcher;
    QEventLoop loop;
    // Connected before the future is set, so the finish signal cannot be missed.
    connect(&watcher, &QFutureWatcher<BulkResult>::finished, &loop, &QEventLoop::quit);
    // The action is one set of statements in one transaction on its own session.
    watcher.setFuture(QtConcurrent::run([action] { return BulkOperationService::run_in_own_session(action); }));
    progress.update_progress(0);
    // A quit() that arrives before exec() has no effect. Entering the loop after the work has
    // finished could therefore wait for ever.
    if (!watcher.isFinished())
        loop.exec();
    const BulkResult result = watcher.result();
    // With one transaction there is no partial count: for 40 subscribers the bar ends at 40 or
    // goes back to 0.
    progress.update_progress(result.success ? count : 0);
    progress.close();
    // Done after a failure too. The selection goes first, since a delete may have removed the rows
    // it refers to.
    subscriber_page_->bulk_toolbar()->clear_selection();
    subscriber_view_->clear_selection();
    subscriber_page_->refresh_tags();
    reload_subscribers();
    if (result.success) {
        show_status(result.message, 5000);
    } else {
        logger.error(QStringLiteral("Bulk action failed: %1").arg(result.message));
        QMessageBox::critical(this, QStringLiteral("Bulk Action Failed"), result.message);
        bring_to_front();
    }
}

} // namespace brevlon
