#pragma once

#include "services/CredentialType.h"
#include "services/sending/EndpointOverrides.h"

#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QThread;

namespace brevlon {

class CardSelectionGroup;
class ConfigurationPathBanner;
class CredentialStore;
class ThemeManager;
class SettingsManager;

// The "Settings" page: provider and credentials, unsubscribe method, the
// IMAP mailbox for unsubscribe requests, sender identity, display and
// sending defaults, connection tests and the export of all data. Nothing is
// stored before "Save Settings"; a status line shows unsaved changes.
class SettingsView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int IMAP_TIMEOUT = 15; // seconds
    static constexpr const char* API_KEY_PREFIX = "SG.";
    static constexpr const char* API_KEYS_URL = "https://app.sendgrid.com/settings/api_keys";
    // Whole text must match.
    static const QRegularExpression EMAIL_REGEX;

    // Over the process-wide credential store and the default endpoints.
    explicit SettingsView(QWidget* parent = nullptr);
    // Tests give their own credential store and local endpoints.
    SettingsView(CredentialStore& credentials, const EndpointOverrides& endpoints, QWidget* parent = nullptr);
    ~SettingsView() override;

    bool has_unsaved_changes() const { return has_changes_; }
    // Stops waiting for a running IMAP test; its result is ignored.
    void cleanup();

    // Tracking states learned by the last SendGrid test; none while unknown.
    std::optional<bool> subscription_tracking() const { return subscription_tracking_; }
    std::optional<bool> open_tracking() const { return open_tracking_; }
    std::optional<bool> click_tracking() const { return click_tracking_; }
    bool imap_test_running() const { return !imap_thread_.isNull(); }

  signals:
    void settings_saved();

  protected:
    void closeEvent(QCloseEvent* event) override;

    // Dialogs, one place each so that tests can answer them.
    virtual bool confirm_reset();
    virtual void show_validation_errors(const QString& text);
    virtual QString choose_export_folder();
    virtual void show_export_result(bool failed, const QString& title, const QString& text);

  private:
    // Building (SettingsView.cpp and the per-tab files).
    void build();
    QWidget* build_header();
    QWidget* build_action_row();
    QWidget* scroll_page(QWidget* content);
    QWidget* build_provider_tab();
    QGroupBox* build_provider_group();
    QGroupBox* build_sendgrid_group();
    QGroupBox* build_smtp_group();
    QGroupBox* build_unsubscribe_group();
    QGroupBox* build_inbox_scanning_group();
    QGroupBox* build_imap_server_group();
    QWidget* build_sender_tab();
    QWidget* build_preferences_tab();
    QGroupBox* build_accessibility_group();
    QGroupBox* build_email_defaults_group();
    QGroupBox* build_privacy_group();
    QGroupBox* build_data_group();
    void connect_rules();
    void connect_change_signals();
    void update_storage_badge();

    // Derived state (SettingsViewRules.cpp).
    void mark_changed();
    void on_provider_changed();
    void update_unsubscribe_availability();
    void update_tracking_checkboxes();
    void on_unsubscribe_method_changed();
    void on_inbox_scanning_changed();
    void on_credential_source_changed();
    void update_banner();
    void update_config_status();
    void update_sender_preview();
    void forget_tracking_states();
    std::optional<QString> provider() const;

    // Connection tests (SettingsViewConnectionTests.cpp).
    void test_sendgrid_connection();
    void test_smtp_connection();
    void test_imap_connection();
    void on_imap_test_finished(quint64 test_id, bool success, const QString& message);
    void on_imap_thread_finished(quint64 test_id);

    // Loading, saving and the other actions (SettingsViewPersistence.cpp).
    void load_settings();
    QStringList validate() const;
    void save_settings();
    void store_secret(CredentialType type, const QString& value, const char* failure_log);
    void reset_to_defaults();
    void preview_changes();
    void export_all_data();
    bool stored_tracking_value(const QCheckBox* box, bool wish) const;

    CredentialStore& credentials_;
    SettingsManager& settings_;
    ThemeManager& theme_;
    EndpointOverrides endpoints_;

    bool has_changes_ = false;
    bool suppress_changes_ = false;
    std::optional<bool> subscription_tracking_;
    std::optional<bool> open_tracking_;
    std::optional<bool> click_tracking_;
    // What the user wants for the tracking boxes while they are disabled.
    bool track_opens_wish_ = false;
    bool track_clicks_wish_ = false;

    // The running IMAP test, if any. The thread deletes itself and the
    // worker when it ends; the cancel flag outlives both.
    QPointer<QThread> imap_thread_;
    std::shared_ptr<std::atomic_bool> imap_cancel_;
    quint64 imap_test_id_ = 0;
    quint64 next_imap_test_id_ = 1;

    QLabel* storage_badge_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QLabel* save_status_ = nullptr;
    QPushButton* reset_button_ = nullptr;
    QPushButton* save_button_ = nullptr;

    ConfigurationPathBanner* banner_ = nullptr;
    CardSelectionGroup* provider_cards_ = nullptr;
    QGroupBox* sendgrid_group_ = nullptr;
    QLineEdit* api_key_edit_ = nullptr;
    QPushButton* api_key_show_button_ = nullptr;
    QPushButton* sendgrid_test_button_ = nullptr;
    QLabel* sendgrid_test_status_ = nullptr;
    QLabel* sendgrid_status_ = nullptr;

    QGroupBox* smtp_group_ = nullptr;
    QLineEdit* smtp_host_edit_ = nullptr;
    QSpinBox* smtp_port_spin_ = nullptr;
    QCheckBox* smtp_tls_check_ = nullptr;
    QLineEdit* smtp_username_edit_ = nullptr;
    QLineEdit* smtp_password_edit_ = nullptr;
    QPushButton* smtp_password_show_button_ = nullptr;
    QPushButton* smtp_test_button_ = nullptr;
    QLabel* smtp_test_status_ = nullptr;
    QLabel* smtp_status_ = nullptr;

    CardSelectionGroup* unsubscribe_cards_ = nullptr;
    QLineEdit* unsubscribe_email_edit_ = nullptr;
    QLabel* unsubscribe_explanation_ = nullptr;

    QCheckBox* inbox_scanning_check_ = nullptr;
    CardSelectionGroup* imap_credential_cards_ = nullptr;
    QCheckBox* imap_use_smtp_mirror_ = nullptr;
    QGroupBox* imap_server_group_ = nullptr;
    QLineEdit* imap_host_edit_ = nullptr;
    QSpinBox* imap_port_spin_ = nullptr;
    QCheckBox* imap_ssl_check_ = nullptr;
    QWidget* imap_credentials_block_ = nullptr;
    QLineEdit* imap_username_edit_ = nullptr;
    QLineEdit* imap_password_edit_ = nullptr;
    QLineEdit* imap_folder_edit_ = nullptr;
    QPushButton* imap_test_button_ = nullptr;
    QLabel* imap_test_status_ = nullptr;

    QLineEdit* org_name_edit_ = nullptr;
    QPlainTextEdit* org_address_edit_ = nullptr;
    QLineEdit* from_name_edit_ = nullptr;
    QLineEdit* from_email_edit_ = nullptr;
    QLineEdit* reply_to_edit_ = nullptr;
    QLabel* header_preview_ = nullptr;

    QSpinBox* font_size_spin_ = nullptr;
    QComboBox* theme_combo_ = nullptr;
    QPushButton* preview_button_ = nullptr;
    QSpinBox* batch_size_spin_ = nullptr;
    QSpinBox* rate_limit_spin_ = nullptr;
    QSpinBox* retry_spin_ = nullptr;
    QSpinBox* daily_limit_spin_ = nullptr;
    QCheckBox* unsubscribe_link_check_ = nullptr;
    QCheckBox* track_opens_check_ = nullptr;
    QCheckBox* track_clicks_check_ = nullptr;
    QLineEdit* database_path_edit_ = nullptr;
    QPushButton* export_button_ = nullptr;
};

} // namespace brevlon
