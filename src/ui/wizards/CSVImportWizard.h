#pragma once

#include "ui/common/WithGeometryPersistence.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace brevlon {

class ColumnMappingStep;
class FileSelectionStep;
class ImportProgressStep;
class Session;

// Imports subscribers from a CSV file in three steps: choose and preview the
// file, map its columns, run the import. The import works in a session of
// its own; the window's session is only held for the caller.
class CSVImportWizard : public WithGeometryPersistence<QDialog> {
    Q_OBJECT

  public:
    CSVImportWizard(Session* session, QWidget* parent = nullptr, const QString& initial_file = QString());

    QString geometry_id() const override { return QStringLiteral("csv_import_wizard"); }
    QSize geometry_default_size() const override { return QSize(750, 600); }

    int current_step() const { return step_; }
    FileSelectionStep* file_step() const { return file_step_; }
    ColumnMappingStep* mapping_step() const { return mapping_step_; }
    ImportProgressStep* progress_step() const { return progress_step_; }
    QPushButton* next_button() const { return next_; }
    QPushButton* back_button() const { return back_; }
    QPushButton* cancel_button() const { return cancel_; }

    // Closing stops a running import (it rolls back) before the wizard goes.
    void done(int result) override;

  signals:
    void import_completed(int count);

  private:
    void go_next();
    void go_back();
    void show_step(int step);
    void update_navigation();

    Session* session_;
    int step_ = 0;
    QList<QLabel*> step_labels_;
    QStackedWidget* stack_ = nullptr;
    FileSelectionStep* file_step_ = nullptr;
    ColumnMappingStep* mapping_step_ = nullptr;
    ImportProgressStep* progress_step_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
};

} // namespace brevlon
