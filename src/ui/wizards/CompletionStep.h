#pragma once

#include "ui/wizards/BaseWizardStep.h"

class QLabel;

namespace brevlon {

// Step 6: the summary of what Finish will apply.
class CompletionStep : public BaseWizardStep {
    Q_OBJECT

  public:
    explicit CompletionStep(QWidget* parent = nullptr);

    bool save() override;
    // Keys "database", "email_config", "sender", "import": the steps' data,
    // absent for a step that was skipped.
    void set_summary(const QMap<QString, QVariantMap>& steps);
    QStringList summary_lines() const;

  private:
    QLabel* database_line_ = nullptr;
    QLabel* email_line_ = nullptr;
    QLabel* sender_line_ = nullptr;
    QLabel* import_line_ = nullptr;
};

} // namespace brevlon
