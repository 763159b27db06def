#pragma once

#include "services/CredentialType.h"
#include "ui/wizards/BaseWizardStep.h"

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace brevlon {

// Step 3 (optional): the provider and its credentials. The typed secrets
// stay in the fields: they are never part of the step's data.
class EmailConfigStep : public BaseWizardStep {
    Q_OBJECT

  public:
    static constexpr const char* CHOICE_NONE = "Select a provider...";
    static constexpr const char* CHOICE_SENDGRID = "SendGrid";
    static constexpr const char* CHOICE_SMTP = "SMTP (Generic)";
    static constexpr const char* CHOICE_LATER = "Configure Later";
    static constexpr const char* API_KEY_PREFIX = "SG.";

    // Whether a secret is already in the credential store: a blank field then keeps it.
    using SecretCheck = std::function<bool(CredentialType)>;

    explicit EmailConfigStep(SecretCheck has_secret, QWidget* parent = nullptr);

    // One rule for "Next" and "Test Connection": the prefix and more than 10 characters.
    static bool api_key_format_ok(const QString& key);
    // Digits only, 1 to 65535.
    static bool port_ok(const QString& port);

    bool save() override;
    QVariantMap get_data() const override;
    void set_data(const QVariantMap& data) override;

    QString provider() const;
    QString api_key() const;
    QString smtp_password() const;
    // The secret the chosen provider needs is stored or typed.
    bool has_provider_secret() const;
    void test_api_key();

  signals:
    // The "?" beside the provider choice: a section of the user guide.
    void help_requested(const QString& section);

  private:
    QGroupBox* build_sendgrid_group();
    QGroupBox* build_smtp_group();
    void update_view();
    QStringList problems() const;

    SecretCheck has_secret_;
    QComboBox* provider_combo_ = nullptr;
    QGroupBox* sendgrid_group_ = nullptr;
    QGroupBox* smtp_group_ = nullptr;
    QLineEdit* api_key_edit_ = nullptr;
    QPushButton* test_button_ = nullptr;
    QLabel* test_status_ = nullptr;
    QLineEdit* host_edit_ = nullptr;
    QLineEdit* port_edit_ = nullptr;
    QLineEdit* user_edit_ = nullptr;
    QLineEdit* password_edit_ = nullptr;
    QLabel* help_label_ = nullptr;
    QLabel* status_label_ = nullptr;
};

} // namespace brevlon
