#pragma once

#include "services/import_export/CsvSurvey.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace brevlon {

// First step of the import wizard: choose a CSV file, check it to its end
// (counting its rows, keeping only the first for the preview) and preview
// them.
class FileSelectionStep : public QWidget {
    Q_OBJECT

  public:
    static constexpr int PREVIEW_ROWS = 5;

    explicit FileSelectionStep(QWidget* parent = nullptr);

    // Reads the file; on failure the status line gives the reason and the
    // file loaded before (if any) stays.
    bool load_file(const QString& path);
    bool is_valid() const { return survey_ && survey_->row_count > 0; }
    QString path() const { return path_; }
    // Null until a file has loaded.
    const CsvSurvey* survey() const { return survey_ ? &*survey_ : nullptr; }

    QLabel* status_label() const { return status_; }
    QLabel* info_label() const { return info_; }
    QTableWidget* preview_table() const { return preview_; }
    QPushButton* browse_button() const { return browse_; }

  signals:
    void file_selected(const QString& path, const QStringList& headers, const QList<QStringList>& preview_rows);

  private:
    void browse();
    void show_preview();

    QLineEdit* path_edit_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* info_ = nullptr;
    QTableWidget* preview_ = nullptr;
    QLabel* status_ = nullptr;
    QString path_;
    std::optional<CsvSurvey> survey_;
};

} // namespace brevlon
