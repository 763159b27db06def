#pragma once

#include "ui/wizards/BaseWizardStep.h"

class QLabel;
class QLineEdit;

namespace brevlon {

// Step 4: the organisation and the From identity, with a preview line.
class SenderStep : public BaseWizardStep {
    Q_OBJECT

  public:
    explicit SenderStep(QWidget* parent = nullptr);

    bool save() override;
    QVariantMap get_data() const override;
    void set_data(const QVariantMap& data) override;
    // What keeps "Next" disabled, in the order the status line lists it.
    QStringList problems() const;

  private:
    void refresh();

    QLineEdit* org_edit_ = nullptr;
    QLineEdit* name_edit_ = nullptr;
    QLineEdit* email_edit_ = nullptr;
    QLineEdit* reply_edit_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace brevlon
