#pragma once

#include "ui/wizards/BaseWizardStep.h"

namespace brevlon {

// Step 1: what the wizard will ask for.
class WelcomeStep : public BaseWizardStep {
    Q_OBJECT

  public:
    explicit WelcomeStep(QWidget* parent = nullptr);
    bool save() override;
};

} // namespace brevlon
