#pragma once

#include "services/import_export/ColumnMapping.h"
#include "services/import_export/CsvSurvey.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace brevlon {

// Second step of the import wizard: one choice of field per CSV column, the
// alias table applied at once, and the consent choices.
class ColumnMappingStep : public QWidget {
    Q_OBJECT

  public:
    explicit ColumnMappingStep(QWidget* parent = nullptr);

    // Rebuilds the lines for a new file; the file's rows are what the
    // consent question counts (the caller keeps the survey alive).
    void set_columns(const QStringList& headers, const QStringList& sample_row, const CsvSurvey* file = nullptr);
    ColumnMapping get_mappings() const;
    bool get_assume_consent() const;
    bool get_update_existing() const;
    bool is_valid() const { return get_mappings().has(SubscriberField::EMAIL); }
    // Rows the assume-consent box would mark consented that the file does
    // not; null when the file no longer reads.
    std::optional<qint64> rows_consented_by_assumption() const;

    QComboBox* choice(int column) const { return choices_.value(column); }
    QCheckBox* assume_consent_box() const { return assume_consent_; }
    QCheckBox* update_existing_box() const { return update_existing_; }
    QLabel* status_label() const { return status_; }
    QPushButton* preset_button() const { return preset_; }
    QPushButton* reset_button() const { return reset_; }

    static QString sample_text(const QString& value);

  signals:
    void mapping_changed(const brevlon::ColumnMapping& mapping);

  private:
    void apply_preset();
    void reset();
    void update_status();
    void on_assume_consent_toggled(bool checked);

    QGridLayout* grid_ = nullptr;
    QWidget* grid_host_ = nullptr;
    QList<QComboBox*> choices_;
    QStringList headers_;
    const CsvSurvey* file_ = nullptr;
    QPushButton* preset_ = nullptr;
    QPushButton* reset_ = nullptr;
    QCheckBox* assume_consent_ = nullptr;
    QCheckBox* update_existing_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace brevlon
