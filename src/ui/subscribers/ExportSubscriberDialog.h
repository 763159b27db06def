#pragma once

#include "services/import_export/SubscriberExportTypes.h"
#include "ui/common/WithContextHelp.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace brevlon {

// Asks which subscribers (the selection, the filter's matches or all) and
// which columns to export, and where to. It writes nothing: the window runs
// the export it requests and reports back through show_success/show_error.
class ExportSubscriberDialog : public WithContextHelp<QDialog> {
    Q_OBJECT

  public:
    // Column ids with their labels, in the order of the file.
    static const QList<QPair<QString, QString>> COLUMNS;

    ExportSubscriberDialog(int selected_count, int filtered_count, int total_count, QWidget* parent = nullptr);

    QString _get_help_context_id() const override { return QStringLiteral("export_dialog"); }

    ExportOptions get_export_options() const;
    void show_success(int count, const QString& path);
    void show_error(const QString& message);

    int selected_count() const { return selected_count_; }
    int filtered_count() const { return filtered_count_; }
    int total_count() const { return total_count_; }
    ExportScope scope() const;
    QStringList columns() const;
    bool include_header() const;

    QRadioButton* scope_button(ExportScope scope) const;
    QCheckBox* column_box(const QString& id) const;
    QCheckBox* header_box() const { return header_box_; }
    QPushButton* export_button() const { return export_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

  signals:
    void export_requested(const brevlon::ExportOptions& options);
    void export_completed(int count, const QString& path);
    void export_cancelled();

  private:
    void on_export();

    int selected_count_ = 0;
    int filtered_count_ = 0;
    int total_count_ = 0;
    bool exporting_ = false;
    QRadioButton* selected_button_ = nullptr;
    QRadioButton* filtered_button_ = nullptr;
    QRadioButton* all_button_ = nullptr;
    QList<QCheckBox*> column_boxes_;
    QCheckBox* header_box_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    std::optional<QString> file_path_;
};

} // namespace brevlon
