#pragma once

#include "services/sending/EndpointOverrides.h"

#include <QGroupBox>
#include <QPointer>

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QThread;

namespace brevlon {

class CredentialStore;
class SettingsManager;
class SettingsProblems;

// "SMTP Configuration": server, encryption and login of the generic provider.
class SmtpSettingsGroup : public QGroupBox {
    Q_OBJECT

  public:
    SmtpSettingsGroup(CredentialStore& credentials, SettingsManager& settings, const EndpointOverrides& endpoints,
                      QWidget* parent = nullptr);
    ~SmtpSettingsGroup() override;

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

    // Drops a running connection test: it is cancelled and its result ignored.
    void cleanup();
    bool test_running() const { return !thread_.isNull(); }

  signals:
    void changed();

  private:
    void test_connection();
    void on_test_finished(quint64 test_id, bool success, const QString& message);
    void update_status();

    CredentialStore& credentials_;
    SettingsManager& settings_;
    EndpointOverrides endpoints_;
    // The running test's thread, which deletes itself when the test ends.
    QPointer<QThread> thread_;
    std::shared_ptr<std::atomic_bool> cancel_;
    quint64 test_id_ = 0;
    quint64 next_test_id_ = 1;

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
