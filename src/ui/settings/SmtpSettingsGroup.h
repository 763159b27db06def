#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace brevlon {

class CredentialStore;
class SettingsManager;
class SettingsProblems;

// "SMTP Configuration": server, encryption and login of the generic provider.
class SmtpSettingsGroup : public QGroupBox {
    Q_OBJECT

  public:
    SmtpSettingsGroup(CredentialStore& credentials, SettingsManager& settings, QWidget* parent = nullptr);

    void load();
    void store();
    // `active`: SMTP is the chosen provider, so a host is needed.
    void validate(bool active, SettingsProblems& problems) const;
    void reset();
    void set_active(bool active);

    // The login as entered, falling back to what is stored (the IMAP test
    // may borrow it).
    QString username() const;
    QString password() const;

  signals:
    void changed();

  private:
    void test_connection();
    void update_status();

    CredentialStore& credentials_;
    SettingsManager& settings_;

    QLineEdit* host_edit_ = nullptr;
    QSpinBox* port_spin_ = nullptr;
    QCheckBox* tls_check_ = nullptr;
    QLineEdit* username_edit_ = nullptr;
    QLineEdit* password_edit_ = nullptr;
    QPushButton* password_show_button_ = nullptr;
    QPushButton* test_button_ = nullptr;
    QLabel* test_status_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace brevlon
