#pragma once

#include "services/sending/EndpointOverrides.h"
#include "services/sending/ProviderKind.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QThread;

namespace brevlon {

class CardSelectionGroup;
class CredentialStore;
class SettingsManager;
class SettingsProblems;
class SmtpSettingsGroup;

// "Inbox Scanning (Optional)" and "IMAP Server Settings": the mailbox read
// for unsubscribe requests, and its connection test on a thread of its own.
class ImapSettingsSection : public QWidget {
    Q_OBJECT

  public:
    static constexpr int IMAP_TIMEOUT = 15; // seconds
    // Card ids.
    static const QString SMTP_CREDS;
    static const QString SEPARATE_CREDS;

    // `smtp` lends its login when the SMTP credentials are chosen.
    ImapSettingsSection(CredentialStore& credentials, SettingsManager& settings, const SmtpSettingsGroup& smtp,
                        const EndpointOverrides& endpoints, QWidget* parent = nullptr);
    ~ImapSettingsSection() override;

    void load();
    void store();
    void validate(SettingsProblems& problems) const;
    void reset();

    // The SMTP credentials can only be borrowed from the SMTP provider.
    void set_provider(std::optional<ProviderKind> provider);
    bool scanning() const;
    std::optional<QString> credential_source() const;

    // Stops waiting for a running test; its result is ignored.
    void cleanup();
    bool test_running() const { return !thread_.isNull(); }

  signals:
    void changed();
    // Scanning or the credential source changed.
    void path_changed();

  private:
    QGroupBox* build_scanning_group();
    QGroupBox* build_server_group();
    void on_scanning_changed();
    void on_credential_source_changed();
    void test_connection();
    void on_test_finished(quint64 test_id, bool success, const QString& message);
    void on_thread_finished(quint64 test_id);

    CredentialStore& credentials_;
    SettingsManager& settings_;
    const SmtpSettingsGroup& smtp_;
    EndpointOverrides endpoints_;

    // The running test, if any. The thread deletes itself and the worker
    // when it ends; the cancel flag outlives both.
    QPointer<QThread> thread_;
    std::shared_ptr<std::atomic_bool> cancel_;
    quint64 test_id_ = 0;
    quint64 next_test_id_ = 1;

    QCheckBox* scanning_check_ = nullptr;
    CardSelectionGroup* credential_cards_ = nullptr;
    QCheckBox* use_smtp_mirror_ = nullptr;
    QGroupBox* server_group_ = nullptr;
    QLineEdit* host_edit_ = nullptr;
    QSpinBox* port_spin_ = nullptr;
    QCheckBox* ssl_check_ = nullptr;
    QWidget* credentials_block_ = nullptr;
    QLineEdit* username_edit_ = nullptr;
    QLineEdit* password_edit_ = nullptr;
    QLineEdit* folder_edit_ = nullptr;
    QPushButton* test_button_ = nullptr;
    QLabel* test_status_ = nullptr;
};

} // namespace brevlon
