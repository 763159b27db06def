/*
 * Lets the user pick a scope, columns and a header row for an export, asks for the target file and
 * emits the choices as one ExportOptions. The getters read the widgets at the moment of the call,
 * so they reflect the current state and not a saved one. on_export runs the final steps: check the
 * columns, ask for the path, store it, emit the request and close. The show functions are for
 * reporting the outcome afterwards.
 */
#include "ui/subscribers/ExportSubscriberDialog.h"

#include "services/import_export/SubscriberExportService.h"
#include "ui/common/NumberText.h"
#include "ui/theme/TextTone.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.subscribers.export_subscriber_dialog"));

// The first string of each pair becomes the object name of its check box and is what columns()
// returns, so changing an id changes what the export receives. The order here is also the order of
// the boxes and of the returned ids.
const QList<QPair<QString, QString>> ExportSubscriberDialog::COLUMNS{{"email", "Email"},
                                                                     {"name", "Name"},
                                                                     {"tags", "Tags"},
                                                                     {"consent_status", "Consent Status"},
                                                                     {"consent_date", "Opt-in Date"}};

ExportSubscriberDialog::ExportSubscriberDialog(int selected_count, int filtered_count, int total_count, QWidget* parent)
    : WithContextHelp<QDialog>(parent), selected_count_(selected_count), filtered_count_(filtered_count),
      total_count_(total_count) {
    setWindowTitle(QStringLiteral("Export Subscribers"));
    setMinimumWidth(scaled(400));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* scope_group = new QGroupBox(QStringLiteral("Export Scope"), this);
    auto* scope_layout = new QVBoxLayout(scope_group);
    selected_button_ = new QRadioButton(
        QStringLiteral("Selected subscribers only (%1 selected)").arg(with_thousands(selected_count)), scope_group);
    // A scope that would export nobody cannot be chosen. "All subscribers" is the preselected
    // choice and stays enabled even when the total is zero.
    selected_button_->setEnabled(selected_count > 0);
    filtered_button_ = new QRadioButton(
        QStringLiteral("Filtered subscribers (%1 matching)").arg(with_thousands(filtered_count)), scope_group);
    filtered_button_->setEnabled(filtered_count > 0);
    all_button_ =
        new QRadioButton(QStringLiteral("All subscribers (%1 total)").arg(with_thousands(total_count)), scope_group);
    all_button_->setChecked(true);
    // The three buttons share one parent, which makes Qt treat them as mutually exclusive; scope()
    // relies on at most one being checked.
    for (QRadioButton* button : {selected_button_, filtered_button_, all_button_})
        scope_layout->addWidget(button);
    layout->addWidget(scope_group);

    auto* column_group = new QGroupBox(QStringLiteral("Columns to Export"), this);
    auto* column_layout = new QVBoxLayout(column_group);
    for (const auto& [id, label] : COLUMNS) {
        auto* box = new QCheckBox(label, column_group);
        // The object name carries the column id, which columns() and column_box() read back.
        box->setObjectName(id);
        box->setChecked(true);
        column_layout->addWidget(box);
        column_boxes_ << box;
    }
    layout->addWidget(column_group);

    header_box_ = new QCheckBox(QStringLiteral("Include header row"), this);
    header_box_->setChecked(true);
    layout->addWidget(header_box_);
    auto* note = new QLabel(QStringLiteral("The file will be saved as UTF-8 CSV, compatible with Excel."), this);
    note->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2px;").arg(text_tone_colour(TextTone::MUTED).name()).arg(scaled(11)));
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), this);
    export_button_ = new QPushButton(QStringLiteral("Export..."), this);
    export_button_->setDefault(true);
    buttons->addWidget(cancel_button_);
    buttons->addWidget(export_button_);
    layout->addLayout(buttons);
    // Cancel goes through reject() like the other ways of dismissing the dialog, so
    // export_cancelled has a single source and is sent once.
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
    // Escape and the window's close button cancel as well.
    connect(this, &QDialog::rejected, this, &ExportSubscriberDialog::export_cancelled);
    connect(export_button_, &QPushButton::clicked, this, &ExportSubscriberDialog::on_export);
}

QRadioButton* ExportSubscriberDialog::scope_button(ExportScope scope) const {
    switch (scope) {
    case ExportScope::SELECTED:
        return selected_button_;
    case ExportScope::FILTERED:
        return filtered_button_;
    case ExportScope::ALL:
        break;
    }
    return all_button_;
}

// Returns null for an id that is not in COLUMNS, so callers must check the result.
QCheckBox* ExportSubscriberDialog::column_box(const QString& id) const {
    for (QCheckBox* box : column_boxes_) {
        if (box->objectName() == id)
            return box;
    }
    return nullptr;
}

ExportScope ExportSubscriberDialog::scope() const {
    if (selected_button_->isChecked())
        return ExportScope::SELECTED;
    if (filtered_button_->isChecked())
        return ExportScope::FILTERED;
    return ExportScope::ALL;
}

// The ids come in the order of COLUMNS, whatever order the boxes were clicked in. With Name and
// Tags unticked the result is email, consent_status, consent_date.
QStringList ExportSubscriberDialog::columns() const {
    QStringList ids;
    for (const QCheckBox* box : column_boxes_) {
        if (box->isChecked())
            ids << box->objectName();
    }
    return ids;
}

bool ExportSubscriberDialog::include_header() const {
    return header_box_->isChecked();
}

// file_path_ is unset until on_export has received a path, so a call before that gives options
// without a file.
ExportOptions ExportSubscriberDialog::get_export_options() const {
    ExportOptions options;
    options.scope = scope();
    options.columns = columns();
    options.include_header = include_header();
    options.file_path = file_path_;
    return options;
}

void ExportSubscriberDialog::on_export() {
    // A second click while the save dialog is open must not start another.
    if (exporting_)
        return;
    exporting_ = true;
    // Checked before the file dialog, so the user does not pick a file for an export without
    // columns. The flag has to be cleared on this way out too, or the Export button would do
    // nothing from then on.
    if (columns().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("No Columns Selected"),
                             QStringLiteral("Please select at least one column to export."));
        exporting_ = false;
        return;
    }
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save CSV File"),
                                                      SubscriberExportService::generate_default_filename(),
                                                      QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    // Cleared before the path is looked at, so that cancelling the file dialog leaves Export
    // usable.
    exporting_ = false;
    // An empty path means the file dialog was cancelled. This dialog then stays open with the
    // choices made so far.
    if (path.isEmpty())
        return;
    // Must be stored first, because get_export_options() takes the path from this member.
    file_path_ = path;
    const ExportOptions options = get_export_options();
    // The path is inserted last: a file name containing something like "%2" would otherwise be
    // taken for a placeholder by a later arg() call.
    logger.info(QStringLiteral("Export requested: scope=%1, columns=%2, file=%3")
                    .arg(export_scope_value(options.scope))
                    .arg(options.columns.size())
                    .arg(path));
    emit export_requested(options);
    accept();
}

// The message box blocks, so export_completed goes out only after the user has closed it. Count
// and path are filled in by one arg() call, which leaves any "%1" inside the path alone.
void ExportSubscriberDialog::show_success(int count, const QString& path) {
    QMessageBox::information(
        this, QStringLiteral("Export Complete"),
        QStringLiteral("Successfully exported %1 subscribers to:\n%2").arg(with_thousands(count), path));
    emit export_completed(count, path);
}

void ExportSubscriberDialog::show_error(const QString& message) {
    QMessageBox::critical(this, QStringLiteral("Export Failed"),
                          QStringLiteral("Failed to export subscribers:\n%1").arg(message));
}

} // namespace brevlon
