/*
 * Loads a CSV file chosen by the user and shows its size, counts and first rows. browse() passes a
 * chosen path to load_file(), which surveys the file and, only on success, replaces the stored
 * path and survey, refills the preview and emits file_selected. is_valid() and survey() read that
 * same stored survey, so after a failed load they still answer for the file loaded before.
 */
#include "ui/wizards/FileSelectionStep.h"

#include "services/import_export/CsvStream.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.wizards.csv_import_wizard"));

FileSelectionStep::FileSelectionStep(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Select CSV File"), this);
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(18)));
    layout->addWidget(title);
    auto* description = new QLabel(QStringLiteral("Select a CSV file containing your subscriber list. The wizard "
                                                  "supports MailChimp exports and standard CSV formats."),
                                   this);
    description->setStyleSheet(QStringLiteral("color: #666;"));
    description->setWordWrap(true);
    layout->addWidget(description);

    auto* file_group = new QGroupBox(QStringLiteral("File Selection"), this);
    auto* file_row = new QHBoxLayout(file_group);
    path_edit_ = new QLineEdit(file_group);
    path_edit_->setReadOnly(true);
    path_edit_->setPlaceholderText(QStringLiteral("Click Browse to select a CSV file..."));
    browse_ = new QPushButton(QStringLiteral("Browse..."), file_group);
    file_row->addWidget(path_edit_, 1);
    file_row->addWidget(browse_);
    layout->addWidget(file_group);

    info_ = new QLabel(this);
    info_->setStyleSheet(QStringLiteral("color: #666;"));
    layout->addWidget(info_);

    // The 5 in this title is plain text, while PREVIEW_ROWS sets how many rows are kept and shown.
    // Change the two together.
    auto* preview_group = new QGroupBox(QStringLiteral("Preview (first 5 rows)"), this);
    auto* preview_layout = new QVBoxLayout(preview_group);
    preview_ = new QTableWidget(preview_group);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setMinimumHeight(scaled(200));
    preview_->setAlternatingRowColors(true);
    preview_->horizontalHeader()->setStretchLastSection(true);
    preview_layout->addWidget(preview_);
    layout->addWidget(preview_group, 1);

    status_ = new QLabel(this);
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    layout->addWidget(status_);

    connect(browse_, &QPushButton::clicked, this, &FileSelectionStep::browse);
}

void FileSelectionStep::browse() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select CSV File"), QDir::homePath(),
                                                      QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    // The path is empty when the dialog was cancelled; the file already loaded then stays as it
    // is.
    if (!path.isEmpty())
        load_file(path);
}

bool FileSelectionStep::load_file(const QString& path) {
    CsvSurveyResult read = CsvStream::survey(path, PREVIEW_ROWS);
    if (!read.ok()) {
        status_->setText(QStringLiteral("Error loading file: %1").arg(read.error));
        status_->setStyleSheet(QStringLiteral("color: #e74c3c;"));
        logger.error(QStringLiteral("Error loading CSV: %1").arg(read.error));
        return false;
    }
    // From here on the load has succeeded. Nothing above this line touches path_ or survey_, which
    // is what keeps the earlier file usable after an error.
    path_ = path;
    survey_ = std::move(*read.survey);
    path_edit_->setText(path);
    const QFileInfo file(path);
    // One KB is 1024 bytes here, shown with one decimal: a file of 1536 bytes reads "1.5 KB".
    info_->setText(QStringLiteral("File: %1\nSize: %2 KB\nRecords: %3\nColumns: %4")
                       .arg(file.fileName())
                       .arg(file.size() / 1024.0, 0, 'f', 1)
                       .arg(survey_->row_count)
                       .arg(survey_->headers.size()));
    show_preview();
    // The match is a plain substring test that ignores case: "Email Address" counts, "E-mail" does
    // not. A miss only changes the status to a warning; the load still succeeds.
    const bool has_email = std::any_of(survey_->headers.begin(), survey_->headers.end(), [](const QString& h) {
        return h.contains(QLatin1String("email"), Qt::CaseInsensitive);
    });
    if (has_email) {
        status_->setText(QStringLiteral("File loaded successfully"));
        status_->setStyleSheet(QStringLiteral("color: #27ae60;"));
    } else {
        status_->setText(
            QStringLiteral("Warning: No obvious email column found. You'll need to map columns manually."));
        status_->setStyleSheet(QStringLiteral("color: #e67e22;"));
    }
    QList<QStringList> preview_rows;
    for (const CsvRecord& record : survey_->first_rows)
        preview_rows << record.cells;
    // Emitted last, so a slot that calls path() or survey() already gets the new file.
    emit file_selected(path, survey_->headers, preview_rows);
    return true;
}

void FileSelectionStep::show_preview() {
    // clear() removes the items and header labels but keeps the table's dimensions, so both counts
    // are set again below. The column count comes before the labels because labels go only to
    // columns that exist.
    preview_->clear();
    preview_->setColumnCount(static_cast<int>(survey_->headers.size()));
    preview_->setHorizontalHeaderLabels(survey_->headers);
    // A file with 3 records gives 3 rows, not a preview padded to PREVIEW_ROWS.
    const int rows = static_cast<int>(std::min<std::size_t>(PREVIEW_ROWS, survey_->first_rows.size()));
    preview_->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const QStringList& cells = survey_->first_rows[r].cells;
        // The loop follows the record's own length, so a record shorter than the header leaves its
        // last cells empty.
        for (int c = 0; c < cells.size(); ++c)
            preview_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    preview_->resizeColumnsToContents();
}

} // namespace brevlon
