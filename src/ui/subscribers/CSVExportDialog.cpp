/*
 * Builds the export form, keeps its summary and Export button in step with the choices, and runs
 * the export on a second thread. The constructor reads all counts once, and later updates work
 * from those stored numbers. start_export() copies the choices into a job and hands it to a
 * worker, whose signals come back to the dialog as queued calls. A non-null thread_ means an
 * export is in progress; end_thread() is the one place that stops the thread and clears it, and
 * finishing, failing, closing and destruction all go through it.
 */
#include "ui/subscribers/CSVExportDialog.h"

#include "repositories/SubscriberRepository.h"
#include "services/import_export/ExportWorker.h"
#include "services/segmentation/SegmentService.h"
#include "ui/theme/ThemeManager.h"
#include "utils/Logger.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("ui.subscribers.csv_export_dialog"));

CSVExportDialog::CSVExportDialog(Session& session, QWidget* parent) : WithContextHelp<QDialog>(parent) {
    setWindowTitle(QStringLiteral("Export Subscribers to CSV"));
    setMinimumWidth(scaled(500));
    setModal(true);
    SubscriberRepository subscribers(session);
    // These totals are a snapshot from when the dialog opens. The radio texts and current_count()
    // both use them, so the numbers shown agree with each other even if the data changes
    // meanwhile.
    total_ = subscribers.count();
    consented_ = subscribers.count_consented();
    std::vector<Segment> segments;
    {
        // Counting a segment stores its count for the next reader (the service commits it).
        SegmentService service(session);
        segments = service.list_all(true);
        for (const Segment& segment : segments)
            segment_counts_.insert(*segment.id(), service.count_members(*segment.id(), true));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);

    auto* fields = new QGroupBox(QStringLiteral("Fields to Export"), this);
    auto* fields_layout = new QVBoxLayout(fields);
    for (ExportField field : all_export_fields()) {
        auto* box = new QCheckBox(export_field_label(field), fields);
        // Email, name and tags are ticked to begin with. The signal is connected after this, so
        // setting the defaults does not call update_state().
        box->setChecked(field == ExportField::EMAIL || field == ExportField::NAME || field == ExportField::TAGS);
        field_boxes_.insert(field, box);
        fields_layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &CSVExportDialog::update_state);
    }
    auto* select_row = new QHBoxLayout;
    select_all_ = new QPushButton(QStringLiteral("Select All"), fields);
    select_none_ = new QPushButton(QStringLiteral("Select None"), fields);
    select_row->addWidget(select_all_);
    select_row->addWidget(select_none_);
    select_row->addStretch();
    fields_layout->addLayout(select_row);
    layout->addWidget(fields);

    auto* which = new QGroupBox(QStringLiteral("Subscribers to Export"), this);
    auto* which_layout = new QVBoxLayout(which);
    // The group keeps the filters mutually exclusive, which filter() relies on when it returns the
    // first checked button.
    auto* group = new QButtonGroup(this);
    const QList<std::pair<ExportFilter, QString>> radios{
        {ExportFilter::ALL, QStringLiteral("All subscribers (%1)").arg(total_)},
        {ExportFilter::CONSENTED, QStringLiteral("Consented subscribers only (%1)").arg(consented_)},
        {ExportFilter::UNCONSENTED, QStringLiteral("Unconsented subscribers only (%1)").arg(total_ - consented_)},
        {ExportFilter::SEGMENT, QStringLiteral("Segment:")}};
    for (const auto& [filter, text] : radios) {
        auto* radio = new QRadioButton(text, which);
        group->addButton(radio);
        filter_buttons_.insert(filter, radio);
        if (filter == ExportFilter::SEGMENT) {
            auto* row = new QHBoxLayout;
            row->addWidget(radio);
            segment_choice_ = new QComboBox(which);
            row->addWidget(segment_choice_, 1);
            which_layout->addLayout(row);
        } else {
            which_layout->addWidget(radio);
        }
        connect(radio, &QRadioButton::toggled, this, &CSVExportDialog::update_state);
    }
    // This fires toggled and so calls update_state() while the summary label and path field do not
    // exist yet; the early return there is what makes this possible.
    filter_buttons_[ExportFilter::ALL]->setChecked(true);
    // The segment id travels as item data, so current_count() and start_export() read the id back
    // from the selected entry and do not depend on its text or position.
    for (const Segment& segment : segments)
        segment_choice_->addItem(QStringLiteral("%1 (%2)").arg(segment.name()).arg(segment_counts_[*segment.id()]),
                                 *segment.id());
    if (segments.empty()) {
        // This entry carries no data, so currentData() is invalid and the count falls back to 0.
        // The radio button is disabled as well, which keeps the user from choosing the segment
        // filter.
        segment_choice_->addItem(QStringLiteral("No segments available"));
        filter_buttons_[ExportFilter::SEGMENT]->setEnabled(false);
        filter_buttons_[ExportFilter::SEGMENT]->setToolTip(
            QStringLiteral("There are no segments yet: create one on the Segments page"));
    }
    // Connected after the list is filled, because adding the first item already changes the
    // current index.
    connect(segment_choice_, &QComboBox::currentIndexChanged, this, &CSVExportDialog::update_state);
    layout->addWidget(which);

    auto* format = new QGroupBox(QStringLiteral("Export Format"), this);
    auto* format_layout = new QFormLayout(format);
    delimiter_choice_ = new QComboBox(format);
    // The item data holds the actual separator, and start_export() takes its first character. A
    // new entry therefore needs non-empty data of a single character.
    delimiter_choice_->addItem(QStringLiteral("Comma (,)"), QStringLiteral(","));
    delimiter_choice_->addItem(QStringLiteral("Semicolon (;)"), QStringLiteral(";"));
    delimiter_choice_->addItem(QStringLiteral("Tab"), QStringLiteral("\t"));
    delimiter_choice_->addItem(QStringLiteral("Pipe (|)"), QStringLiteral("|"));
    format_layout->addRow(QStringLiteral("Delimiter:"), delimiter_choice_);
    encoding_choice_ = new QComboBox(format);
    // The encoding is stored as a plain int so that it fits in a QVariant; start_export() casts it
    // back to the enum.
    encoding_choice_->addItem(QStringLiteral("UTF-8"), int(ExportEncoding::UTF_8));
    encoding_choice_->addItem(QStringLiteral("UTF-8 with BOM"), int(ExportEncoding::UTF_8_BOM));
    encoding_choice_->addItem(QStringLiteral("Latin-1 (ISO-8859-1)"), int(ExportEncoding::LATIN_1));
    encoding_choice_->addItem(QStringLiteral("Windows-1252"), int(ExportEncoding::WINDOWS_1252));
    format_layout->addRow(QStringLiteral("Encoding:"), encoding_choice_);
    header_box_ = new QCheckBox(QStringLiteral("Include header row"), format);
    header_box_->setChecked(true);
    format_layout->addRow(header_box_);
    layout->addWidget(format);

    auto* destination = new QGroupBox(QStringLiteral("Destination"), this);
    auto* destination_row = new QHBoxLayout(destination);
    path_edit_ = new QLineEdit(destination);
    // Typing is blocked, so the path arrives through set_destination(), which also refreshes the
    // Export button.
    path_edit_->setReadOnly(true);
    path_edit_->setPlaceholderText(QStringLiteral("Select destination file..."));
    auto* browse = new QPushButton(QStringLiteral("Browse..."), destination);
    destination_row->addWidget(path_edit_, 1);
    destination_row->addWidget(browse);
    layout->addWidget(destination);

    summary_ = new QLabel(this);
    summary_->setStyleSheet(QStringLiteral("padding: 12px; background-color: #f8f9fa; border: 1px solid #dee2e6; "
                                           "border-radius: 4px; color: #495057;"));
    summary_->setTextFormat(Qt::RichText);
    layout->addWidget(summary_);

    progress_area_ = new QWidget(this);
    auto* progress_layout = new QVBoxLayout(progress_area_);
    progress_layout->setContentsMargins(0, 0, 0, 0);
    bar_ = new QProgressBar(progress_area_);
    bar_->setRange(0, 100);
    progress_label_ = new QLabel(QStringLiteral("Exporting..."), progress_area_);
    progress_label_->setAlignment(Qt::AlignCenter);
    progress_layout->addWidget(bar_);
    progress_layout->addWidget(progress_label_);
    progress_area_->hide();
    layout->addWidget(progress_area_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), this);
    // Assigning this pointer ends the building phase for update_state(). Everything that function
    // touches must be created above this line, or it would use a null pointer.
    export_button_ = new QPushButton(QStringLiteral("Export"), this);
    export_button_->setDefault(true);
    export_button_->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #3498db; color: white; font-weight: bold; padding: 8px 24px; "
                       "border-radius: 4px; } QPushButton:hover { background-color: #2980b9; } QPushButton:pressed { "
                       "background-color: #1c5980; } QPushButton:disabled { background-color: #bdc3c7; }"));
    buttons->addWidget(cancel_button_);
    buttons->addWidget(export_button_);
    layout->addLayout(buttons);

    connect(select_all_, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : field_boxes_)
            box->setChecked(true);
    });
    // Email stays ticked, so this button still leaves one column to export. Each box that changes
    // triggers its own update_state().
    connect(select_none_, &QPushButton::clicked, this, [this] {
        for (auto it = field_boxes_.begin(); it != field_boxes_.end(); ++it)
            it.value()->setChecked(it.key() == ExportField::EMAIL);
    });
    connect(browse, &QPushButton::clicked, this, &CSVExportDialog::browse);
    // reject() ends in done(), so this button also stops a running export. That still holds after
    // start_export() has renamed it to "Close".
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
    connect(export_button_, &QPushButton::clicked, this, &CSVExportDialog::start_export);
    // First full refresh. No destination is set yet, so Export starts out disabled.
    update_state();
    logger.info(QStringLiteral("CSVExportDialog initialized"));
}

// Covers destruction without a prior close. The thread is a child of the dialog, and Qt aborts the
// program if a QThread is destroyed while running. After done() this call finds no thread and
// returns.
CSVExportDialog::~CSVExportDialog() {
    end_thread();
}

void CSVExportDialog::browse() {
    const QString proposal = QDir::home().filePath(
        QStringLiteral("subscribers_export_%1.csv").arg(QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss")));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Subscribers"), proposal,
                                                      QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    // An empty path means the file dialog was cancelled; the destination chosen earlier is then
    // kept.
    if (!path.isEmpty())
        set_destination(path);
}

void CSVExportDialog::set_destination(const QString& path) {
    path_edit_->setText(path);
    update_state();
}

// Walks all_export_fields() rather than the map, so the result follows that list's order and not
// the order in which boxes were ticked. The constructor made a box for each field in the same
// list, so the lookup finds one.
QList<ExportField> CSVExportDialog::checked_fields() const {
    QList<ExportField> fields;
    for (ExportField field : all_export_fields())
        if (field_boxes_[field]->isChecked())
            fields << field;
    return fields;
}

ExportFilter CSVExportDialog::filter() const {
    for (auto it = filter_buttons_.begin(); it != filter_buttons_.end(); ++it)
        if (it.value()->isChecked())
            return it.key();
    return ExportFilter::ALL;
}

// Derives the number from the stored counts without a query. With 120 subscribers of whom 90
// consented, the unconsented filter gives 120 - 90 = 30. A segment entry without an id gives 0,
// which keeps Export disabled.
qint64 CSVExportDialog::current_count() const {
    switch (filter()) {
    case ExportFilter::ALL:
        return total_;
    case ExportFilter::CONSENTED:
        return consented_;
    case ExportFilter::UNCONSENTED:
        return total_ - consented_;
    case ExportFilter::SEGMENT: {
        const QVariant id = segment_choice_->currentData();
        return id.isValid() ? segment_counts_.value(id.toLongLong()) : 0;
    }
    }
    return 0;
}

void CSVExportDialog::update_state() {
    if (!export_button_)
        return; // still being built
    segment_choice_->setEnabled(filter() == ExportFilter::SEGMENT);
    const QList<ExportField> fields = checked_fields();
    if (fields.isEmpty()) {
        summary_->setText(QStringLiteral("Please select at least one field to export."));
    } else {
        QStringList labels;
        for (ExportField field : fields)
            labels << export_field_label(field);
        // The label is rich text, so the field names are escaped to keep characters such as "&" or
        // "<" from being read as markup.
        summary_->setText(QStringLiteral("<b>Export Summary:</b><br>Subscribers: %1<br>Fields: %2<br>Columns: %3")
                              .arg(current_count())
                              .arg(labels.join(QStringLiteral(", ")).toHtmlEscaped())
                              .arg(fields.size()));
    }
    // Export needs a destination, at least one field, a non-zero count and no export under way.
    // Callers that set or clear thread_ must call update_state() afterwards, or the button keeps
    // its old state.
    export_button_->setEnabled(!thread_ && !path_edit_->text().isEmpty() && !fields.isEmpty() && current_count() > 0);
}

void CSVExportDialog::start_export() {
    // Being public, this can be called without the button, so it repeats the checks for a running
    // export, a path and fields.
    if (thread_ || path_edit_->text().isEmpty())
        return;
    if (checked_fields().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("No Fields Selected"),
                             QStringLiteral("Please select at least one field to export."));
        return;
    }
    ExportJob job;
    job.file_path = path_edit_->text();
    job.fields = checked_fields();
    job.filter = filter();
    job.delimiter = delimiter_choice_->currentData().toString().front();
    job.encoding = ExportEncoding(static_cast<ExportEncoding::Kind>(encoding_choice_->currentData().toInt()));
    job.include_header = header_box_->isChecked();
    if (job.filter == ExportFilter::SEGMENT && segment_choice_->currentData().isValid())
        job.segment_id = segment_choice_->currentData().toLongLong();

    progress_area_->show();
    bar_->setValue(0);
    progress_label_->setText(QStringLiteral("Exporting..."));
    // Removes the green or red colour that a previous run in the same dialog may have left.
    progress_label_->setStyleSheet(QString());
    cancel_button_->setText(QStringLiteral("Close"));
    thread_ = new QThread(this);
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread. The job is a set of values read from the widgets here, so the worker need not touch
    // the form.
    worker_ = new ExportWorker(job);
    worker_->moveToThread(thread_);
    // The worker now belongs to the new thread, so run() executes there and not in the GUI thread.
    connect(thread_, &QThread::started, worker_, &ExportWorker::run);
    // Queued delivery makes these three slots run in the dialog's thread, where widgets may be
    // used. It also matters for end_thread(), which the last two call: run on the worker's thread,
    // it would wait for itself.
    connect(worker_, &ExportWorker::progress, this, &CSVExportDialog::on_progress, Qt::QueuedConnection);
    connect(worker_, &ExportWorker::finished, this, &CSVExportDialog::on_finished, Qt::QueuedConnection);
    connect(worker_, &ExportWorker::error, this, &CSVExportDialog::on_error, Qt::QueuedConnection);
    // Frees the worker when its thread ends, which is why end_thread() deletes the thread but just
    // clears the worker pointer.
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    update_state();
}

// The order matters. cancel() and the interruption request ask the running job to stop, quit()
// ends the event loop once run() has returned, and wait() blocks until the thread is really over.
// Only then may the thread object be deleted. Clearing both pointers makes a second call harmless
// and marks the dialog as idle.
void CSVExportDialog::end_thread() {
    if (!thread_)
        return;
    worker_->cancel();
    thread_->requestInterruption();
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    worker_ = nullptr;
}

// accept(), reject() and closing the window all arrive here in QDialog, so one override covers
// them. The thread is stopped before the base class hides the dialog; the GUI waits until it has
// ended.
void CSVExportDialog::done(int result) {
    end_thread();
    WithContextHelp<QDialog>::done(result);
}

void CSVExportDialog::on_progress(int done, int total) {
    // Widened before multiplying, since done * 100 would overflow a 32-bit int above 21,474,836
    // rows. 250 of 1000 gives 25, and a total of 0 shows 0 instead of dividing by zero.
    bar_->setValue(total == 0 ? 0 : static_cast<int>(qint64(done) * 100 / total));
    progress_label_->setText(QStringLiteral("Exporting... %1 / %2").arg(done).arg(total));
}

void CSVExportDialog::on_finished(int count) {
    const QString path = path_edit_->text();
    // Must come before update_state(), which keeps Export disabled as long as thread_ is set.
    // Afterwards another export can be started from the same dialog.
    end_thread();
    bar_->setValue(100);
    progress_label_->setText(QStringLiteral("Exported %1 subscribers successfully!").arg(count));
    progress_label_->setStyleSheet(QStringLiteral("color: #27ae60;"));
    logger.info(QStringLiteral("Export completed: %1 subscribers").arg(count));
    update_state();
    // Sent before the message box, which blocks until it is dismissed, so listeners learn of the
    // result without waiting for the user.
    emit export_completed(count);
    QMessageBox::information(this, QStringLiteral("Export Complete"),
                             QStringLiteral("Successfully exported %1 subscribers to:\n\n%2").arg(count).arg(path));
}

// Follows the same order as on_finished(), so the user can try again, but the bar stays where it
// stopped and export_completed is not emitted.
void CSVExportDialog::on_error(const QString& message) {
    end_thread();
    progress_label_->setText(QStringLiteral("Export failed: %1").arg(message));
    progress_label_->setStyleSheet(QStringLiteral("color: #e74c3c;"));
    update_state();
    QMessageBox::critical(this, QStringLiteral("Export Error"),
                          QStringLiteral("An error occurred during export:\n\n%1").arg(message));
}

} // namespace brevlon
