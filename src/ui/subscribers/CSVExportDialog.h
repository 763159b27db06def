/*
 * Declares the modal CSV export dialog, with its choices readable through accessors and its
 * progress driven by a worker thread. The form can also be operated from code: set_destination()
 * followed by start_export() does what the Browse and Export buttons lead to. The private slots
 * react to the worker and bring the dialog back to its idle state.
 */
#pragma once

#include "services/import_export/ExportField.h"
#include "ui/common/WithContextHelp.h"

#include <QDialog>
#include <QMap>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;
class QWidget;

namespace brevlon {

class ExportWorker;
class Session;

// Exports subscribers to a CSV file: columns, which subscribers, delimiter,
// encoding and destination; the file is written by an ExportWorker on its
// own thread while the dialog shows progress.
class CSVExportDialog : public WithContextHelp<QDialog> {
    Q_OBJECT

  public:
    // The session is used during construction to read counts and segments and is not kept.
    CSVExportDialog(Session& session, QWidget* parent = nullptr);
    ~CSVExportDialog() override;

    QString _get_help_context_id() const override { return QStringLiteral("export_dialog"); }

    void set_destination(const QString& path);
    QList<ExportField> checked_fields() const;
    ExportFilter filter() const;
    // Number of subscribers the chosen filter covers, as counted when the dialog was built.
    qint64 current_count() const;
    // Returns once the thread is started; the outcome arrives later in on_finished() or
    // on_error(). Does nothing while an export runs or without a destination.
    void start_export();
    // Closing stops a running export; the old file stays as it was.
    void done(int result) override;

    QCheckBox* field_box(ExportField field) const { return field_boxes_.value(field); }
    QRadioButton* filter_button(ExportFilter filter) const { return filter_buttons_.value(filter); }
    QComboBox* segment_choice() const { return segment_choice_; }
    QComboBox* delimiter_choice() const { return delimiter_choice_; }
    QComboBox* encoding_choice() const { return encoding_choice_; }
    QCheckBox* header_box() const { return header_box_; }
    QPushButton* export_button() const { return export_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    QPushButton* select_all_button() const { return select_all_; }
    QPushButton* select_none_button() const { return select_none_; }
    QLabel* summary_label() const { return summary_; }
    QLabel* progress_label() const { return progress_label_; }
    QWidget* progress_area() const { return progress_area_; }

  signals:
    // Emitted after a successful export, once the thread has ended.
    void export_completed(int count);

  private:
    void browse();
    void update_state();
    void on_progress(int done, int total);
    void on_finished(int count);
    void on_error(const QString& message);
    // Blocks until the thread has stopped; does nothing when none is running.
    void end_thread();

    qint64 total_ = 0;
    qint64 consented_ = 0;
    // Segment id to member count, filled once in the constructor.
    QMap<qint64, qint64> segment_counts_;
    QMap<ExportField, QCheckBox*> field_boxes_;
    QMap<ExportFilter, QRadioButton*> filter_buttons_;
    // The widgets below are owned by their Qt parents, so these pointers are not deleted here.
    QPushButton* select_all_ = nullptr;
    QPushButton* select_none_ = nullptr;
    QComboBox* segment_choice_ = nullptr;
    QComboBox* delimiter_choice_ = nullptr;
    QComboBox* encoding_choice_ = nullptr;
    QCheckBox* header_box_ = nullptr;
    QLineEdit* path_edit_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* progress_area_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* progress_label_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QPushButton* export_button_ = nullptr;
    // Set together with worker_ by start_export() and cleared together by end_thread(); non-null
    // means an export is under way.
    QThread* thread_ = nullptr;
    ExportWorker* worker_ = nullptr;
};

} // namespace brevlon
