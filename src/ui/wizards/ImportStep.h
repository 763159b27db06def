#pragma once

#include "ui/wizards/BaseWizardStep.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brevlon {

// Step 5 (optional): a CSV file to import once the wizard has closed.
class ImportStep : public BaseWizardStep {
    Q_OBJECT

  public:
    explicit ImportStep(QWidget* parent = nullptr);

    bool save() override;
    QVariantMap get_data() const override;
    void set_data(const QVariantMap& data) override;

    // Chooses the import and analyses the file, as "Browse..." does.
    void set_import_file(const QString& path);
    // The file to import: empty when skipping.
    QString import_file() const;

  private:
    void browse();
    void analyse(const QString& path);
    void update_state();

    QRadioButton* skip_radio_ = nullptr;
    QRadioButton* import_radio_ = nullptr;
    QLineEdit* file_edit_ = nullptr;
    QPushButton* browse_button_ = nullptr;
    QLabel* info_label_ = nullptr;
    QLabel* status_label_ = nullptr;
};

} // namespace brevlon
