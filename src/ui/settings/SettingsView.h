#pragma once

#include "services/sending/EndpointOverrides.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;

namespace brevlon {

class CredentialStore;
class PreferencesSettingsTab;
class ProviderSettingsTab;
class SenderSettingsTab;
class SettingsManager;
class ThemeManager;

// The "Settings" page: the provider, sender and preferences tabs under one
// header, with "Save Settings" and "Reset to Defaults" for all of them.
// Nothing is stored before "Save Settings"; a status line shows unsaved
// changes. The page carries the rules that join the tabs: the tracking
// boxes follow the provider's account.
class SettingsView : public QWidget {
    Q_OBJECT

  public:
    // Over the process-wide credential store and the default endpoints.
    explicit SettingsView(QWidget* parent = nullptr);
    // Tests give their own credential store and local endpoints.
    SettingsView(CredentialStore& credentials, const EndpointOverrides& endpoints, QWidget* parent = nullptr);
    ~SettingsView() override;

    bool has_unsaved_changes() const { return has_changes_; }
    // Before the page is left or the application quits: with unsaved
    // changes, asks whether to save them, discard them (the page shows the
    // stored settings again) or stay. True when the page may be left.
    bool confirm_leave();
    // Stops waiting for a running IMAP test; its result is ignored.
    void cleanup();
    // After settings were written elsewhere (the getting-started wizard): the
    // page shows the stored values, so a later Save cannot overwrite them,
    // and the providers rebuild their senders from them.
    void reload_stored();
    // Drops the providers' senders so the next send uses the stored settings.
    static void reload_providers();

    // Tracking states learned by the last SendGrid test; none while unknown.
    std::optional<bool> subscription_tracking() const;
    std::optional<bool> open_tracking() const;
    std::optional<bool> click_tracking() const;
    bool imap_test_running() const;
    bool sendgrid_test_running() const;

  signals:
    void settings_saved();

  protected:
    void closeEvent(QCloseEvent* event) override;

    // Dialogs, one place each so that tests can answer them.
    virtual bool confirm_reset();
    virtual QMessageBox::StandardButton ask_unsaved_changes();
    virtual void show_validation_errors(const QString& text);
    virtual QString choose_export_folder();
    virtual void show_export_result(bool failed, const QString& title, const QString& text);

  private:
    QWidget* build_header();
    QWidget* build_action_row();
    QWidget* scroll_page(QWidget* content);
    void update_storage_badge();

    void load_settings();
    QStringList validate() const;
    void save_settings();
    void reset_to_defaults();
    void export_all_data();
    void mark_changed();
    void update_tracking_availability();

    CredentialStore& credentials_;
    SettingsManager& settings_;
    ThemeManager& theme_;

    bool has_changes_ = false;
    bool suppress_changes_ = false;
    // The provider tab changed since it was loaded or saved.
    bool provider_edited_ = false;

    QLabel* storage_badge_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    ProviderSettingsTab* provider_tab_ = nullptr;
    SenderSettingsTab* sender_tab_ = nullptr;
    PreferencesSettingsTab* preferences_tab_ = nullptr;
    QLabel* save_status_ = nullptr;
    QPushButton* reset_button_ = nullptr;
    QPushButton* save_button_ = nullptr;
};

} // namespace brevlon
