#pragma once

#include "ui/wizards/BaseWizardStep.h"

namespace brevlon {

// Step 2: where the subscriber data lives. The database file is chosen at
// start-up (DB_PATH in .env or the environment); the step shows that file
// and how to move it, and changes nothing itself.
class DatabaseStep : public BaseWizardStep {
    Q_OBJECT

  public:
    DatabaseStep(const QString& database_path, QWidget* parent = nullptr);

    bool save() override;
    QVariantMap get_data() const override;
    QString database_path() const { return database_path_; }

  private:
    QString database_path_;
};

} // namespace brevlon
