/*
 * Runs a subscriber import on a second thread and shows its progress and outcome. start_import()
 * creates the thread and the worker, whose signals are queued back to this widget; on_finished()
 * or on_error() then ends the thread before updating the page. A non-null thread_ means that an
 * import is running, and the destructor stops it if needed. The last result is kept so that
 * save_errors() can write every failed row, not just those in the table.
 */
#include "ui/wizards/ImportProgressStep.h"

#include "services/CsvWriter.h"
#include "services/import_export/ImportWorker.h"
#include "ui/theme/ThemeManager.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace brevlon {

ImportProgressStep::ImportProgressStep(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(QStringLiteral("Importing Subscribers"), this);
    title_->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(scaled(18)));
    layout->addWidget(title_);
    description_ = new QLabel(QStringLiteral("Please wait while subscribers are imported..."), this);
    description_->setStyleSheet(QStringLiteral("color: #666;"));
    description_->setWordWrap(true);
    layout->addWidget(description_);

    auto* progress = new QGroupBox(QStringLiteral("Progress"), this);
    auto* progress_layout = new QVBoxLayout(progress);
    bar_ = new QProgressBar(progress);
    bar_->setRange(0, 100);
    progress_label_ = new QLabel(QStringLiteral("0 / 0"), progress);
    progress_label_->setAlignment(Qt::AlignCenter);
    progress_layout->addWidget(bar_);
    progress_layout->addWidget(progress_label_);
    layout->addWidget(progress);

    results_ = new QGroupBox(QStringLiteral("Results"), this);
    auto* results_layout = new QVBoxLayout(results_);
    summary_ = new QLabel(results_);
    summary_->setTextFormat(Qt::RichText);
    results_layout->addWidget(summary_);
    errors_ = new QTableWidget(0, 3, results_);
    errors_->setHorizontalHeaderLabels({QStringLiteral("Row"), QStringLiteral("Email"), QStringLiteral("Error")});
    errors_->horizontalHeader()->setStretchLastSection(true);
    errors_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    errors_->setMaximumHeight(scaled(150));
    results_layout->addWidget(errors_);
    save_errors_ = new QPushButton(QStringLiteral("Save Failed Rows..."), results_);
    results_layout->addWidget(save_errors_, 0, Qt::AlignLeft);
    layout->addWidget(results_);
    results_->hide();
    layout->addStretch();

    connect(save_errors_, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Save Failed Rows"), QStringLiteral("import_errors.csv"),
                                         QStringLiteral("CSV Files (*.csv);;All Files (*)"));
        if (!path.isEmpty() && !save_errors(path))
            QMessageBox::warning(this, QStringLiteral("Save Failed"),
                                 QStringLiteral("The failed rows could not be written to:\n%1").arg(path));
    });
}

// Blocks until the worker has returned, since destroying a QThread that still runs aborts the
// program.
ImportProgressStep::~ImportProgressStep() {
    stop();
}

void ImportProgressStep::start_import(const CsvSurvey& file, const ColumnMapping& mapping,
                                      const ImportOptions& options) {
    // A second call during a running import is ignored.
    if (thread_)
        return;
    bar_->setValue(0);
    progress_label_->setText(QStringLiteral("0 / %1").arg(file.row_count));
    results_->hide();
    // Drops the previous result, so save_errors() returns false until this import has finished.
    result_.reset();
    thread_ = new QThread(this);
    // Created without a parent because Qt does not move an object that has one to another thread.
    // It belongs to the thread's lifetime instead, through deleteLater below.
    worker_ = new ImportWorker(file, mapping, options);
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::started, worker_, &ImportWorker::run);
    // These connections are queued so that the slots run in the widget's own thread, where widgets
    // may be touched and the worker's thread can be waited for.
    connect(worker_, &ImportWorker::progress, this, &ImportProgressStep::on_progress, Qt::QueuedConnection);
    connect(worker_, &ImportWorker::finished, this, &ImportProgressStep::on_finished, Qt::QueuedConnection);
    connect(worker_, &ImportWorker::error, this, &ImportProgressStep::on_error, Qt::QueuedConnection);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

// Called once the worker has reported its end. quit() only asks the event loop to stop, so wait()
// has to come before the delete.
void ImportProgressStep::end_thread() {
    if (!thread_)
        return;
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    worker_ = nullptr; // deleted with the thread's finished signal
}

void ImportProgressStep::stop() {
    if (!thread_)
        return;
    // Called directly rather than through a queued signal: while run() is busy, the worker's
    // thread does not process queued events.
    worker_->cancel();
    thread_->requestInterruption();
    // run() returns after rolling back; its late signals are dropped with
    // the connections when this widget goes.
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    worker_ = nullptr;
}

void ImportProgressStep::on_progress(int done, int total) {
    // The product is computed in 64 bits, because 30,000,000 rows times 100 no longer fits an int.
    // The division rounds down, so 150 of 400 shows 37, and a total of zero shows 0 instead of
    // dividing by it.
    bar_->setValue(total == 0 ? 0 : static_cast<int>(qint64(done) * 100 / total));
    progress_label_->setText(QStringLiteral("%1 / %2").arg(done).arg(total));
}

void ImportProgressStep::on_finished(const ImportResult& result) {
    // The worker is deleted here, but the result stays valid because a queued connection delivers
    // a copy of its arguments.
    end_thread();
    result_ = result;
    bar_->setValue(100);
    title_->setText(QStringLiteral("Import Complete"));
    description_->setText(QStringLiteral("The import has finished. See results below."));
    description_->setStyleSheet(QStringLiteral("color: #666;"));
    // The skipped count is taken to include the duplicates, so they are subtracted for the "other"
    // line: 12 skipped with 5 duplicates reads as 5 and 7.
    const qsizetype duplicates = result.duplicates.size();
    QString summary =
        QStringLiteral("<b>Total rows:</b> %1<br><b>Successfully imported:</b> <span style='color: #27ae60;'>%2</span>"
                       "<br><b>Skipped (duplicates):</b> %3<br><b>Skipped (other):</b> %4<br><b>Errors:</b> "
                       "<span style='color: #e74c3c;'>%5</span>")
            .arg(result.total_rows)
            .arg(result.imported)
            .arg(duplicates)
            .arg(result.skipped - duplicates)
            .arg(result.errors.size());
    if (result.updated > 0)
        summary += QStringLiteral("<br><b>Updated (names, tags):</b> %1").arg(result.updated);
    if (result.errors.size() > SHOWN_ERRORS)
        summary +=
            QStringLiteral("<br><i>(showing first %1 of %2 errors)</i>").arg(SHOWN_ERRORS).arg(result.errors.size());
    summary_->setText(summary);
    // The table holds at most SHOWN_ERRORS rows, and the note added above appears only when errors
    // were left out.
    const int shown = static_cast<int>(std::min<qsizetype>(SHOWN_ERRORS, result.errors.size()));
    errors_->setRowCount(shown);
    for (int i = 0; i < shown; ++i) {
        const ImportRowError& e = result.errors[i];
        errors_->setItem(i, 0, new QTableWidgetItem(QString::number(e.row)));
        errors_->setItem(i, 1, new QTableWidgetItem(e.email));
        errors_->setItem(i, 2, new QTableWidgetItem(e.message));
    }
    errors_->setVisible(!result.errors.isEmpty());
    save_errors_->setVisible(!result.errors.isEmpty());
    results_->show();
    emit import_complete(result);
}

// The results box stays hidden and result_ stays empty, as start_import() left them; the progress
// bar keeps its last value.
void ImportProgressStep::on_error(const QString& message) {
    end_thread();
    title_->setText(QStringLiteral("Import Failed"));
    description_->setText(QStringLiteral("An error occurred: %1").arg(message));
    description_->setStyleSheet(QStringLiteral("color: #e74c3c;"));
    emit import_failed(message);
}

bool ImportProgressStep::save_errors(const QString& path) const {
    if (!result_)
        return false;
    CsvWriter csv;
    csv.add_row({QStringLiteral("row"), QStringLiteral("email"), QStringLiteral("error")});
    for (const ImportRowError& e : result_->errors)
        csv.add_row({QString::number(e.row), e.email, e.message});
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If opening
    // fails or the write is short, commit() is not reached and an existing file at this path keeps
    // its content.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(csv.data()) == csv.data().size() && file.commit();
}

} // namespace brevlon
