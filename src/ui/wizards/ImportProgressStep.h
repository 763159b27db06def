#pragma once

#include "services/import_export/ColumnMapping.h"
#include "services/import_export/CsvSurvey.h"
#include "services/import_export/ImportOptions.h"
#include "services/import_export/ImportResult.h"

#include <QWidget>

#include <optional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;

namespace brevlon {

class ImportWorker;

// Last step of the import wizard: runs the import on a worker thread and
// shows its progress and results.
class ImportProgressStep : public QWidget {
    Q_OBJECT

  public:
    static constexpr int SHOWN_ERRORS = 20;

    explicit ImportProgressStep(QWidget* parent = nullptr);
    ~ImportProgressStep() override;

    // The worker reads the surveyed file again as it imports.
    void start_import(const CsvSurvey& file, const ColumnMapping& mapping, const ImportOptions& options);
    // Stops a running import (it rolls back) and waits for its thread.
    void stop();
    bool is_running() const { return thread_ != nullptr; }
    const std::optional<ImportResult>& get_result() const { return result_; }

    QLabel* title_label() const { return title_; }
    QLabel* description_label() const { return description_; }
    QLabel* progress_label() const { return progress_label_; }
    QProgressBar* progress_bar() const { return bar_; }
    QGroupBox* results_group() const { return results_; }
    QLabel* summary_label() const { return summary_; }
    QTableWidget* error_table() const { return errors_; }
    QPushButton* save_errors_button() const { return save_errors_; }

    // Failed rows with their reasons, as CSV (row, email, error).
    bool save_errors(const QString& path) const;

  signals:
    void import_complete(const brevlon::ImportResult& result);
    void import_failed(const QString& message);

  private:
    void on_progress(int done, int total);
    void on_finished(const brevlon::ImportResult& result);
    void on_error(const QString& message);
    void end_thread();

    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* progress_label_ = nullptr;
    QGroupBox* results_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* errors_ = nullptr;
    QPushButton* save_errors_ = nullptr;
    QThread* thread_ = nullptr;
    ImportWorker* worker_ = nullptr;
    std::optional<ImportResult> result_;
};

} // namespace brevlon
