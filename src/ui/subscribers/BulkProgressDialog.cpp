/*
 * Shows a cancellable progress window for a running bulk action, which reports each step through
 * update_progress().
 */
#include "ui/subscribers/BulkProgressDialog.h"

namespace brevlon {

BulkProgressDialog::BulkProgressDialog(const QString& operation_name, int total_count, QWidget* parent)
    : QProgressDialog(operation_name + QStringLiteral("..."), QStringLiteral("Cancel"), 0, total_count, parent),
      operation_name_(operation_name) {
    setWindowTitle(QStringLiteral("Bulk ") + operation_name);
    setMinimumDuration(500);
    setAutoClose(true);
    setAutoReset(true);
}

void BulkProgressDialog::update_progress(int processed_count, const QString& current_item) {
    // Kept apart from value(), which auto-reset rewinds once the total is reached, so
    // processed_count() still gives the last reported number.
    processed_ = processed_count;
    if (!current_item.isEmpty())
        setLabelText(operation_name_ + QStringLiteral("...\n") + current_item);
    setValue(processed_count);
}

} // namespace brevlon
