#pragma once

#include "services/sending/EndpointOverrides.h"

#include <QGroupBox>
#include <QPointer>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QThread;

namespace brevlon {

class CredentialStore;
class SettingsProblems;

// "SendGrid Configuration": the API key, its connection test and what the
// test learned about the account's tracking settings.
class SendGridSettingsGroup : public QGroupBox {
    Q_OBJECT

  public:
    static constexpr const char* API_KEY_PREFIX = "SG.";
    static constexpr const char* API_KEYS_URL = "https://app.sendgrid.com/settings/api_keys";

    SendGridSettingsGroup(CredentialStore& credentials, const EndpointOverrides& endpoints, QWidget* parent = nullptr);
    ~SendGridSettingsGroup() override;

    // Returns whether a key was stored.
    bool load();
    void store();
    // `active`: SendGrid is the chosen provider, so a key must have the
    // provider's form, and must be there when `require_key`.
    void validate(bool active, bool require_key, SettingsProblems& problems) const;
    void reset();
    void set_active(bool active);

    // Runs on a thread of its own; the result arrives on this (GUI) thread.
    void test_connection();
    bool test_running() const { return !thread_.isNull(); }
    // Drops a running test: its result is ignored.
    void cleanup();
    void forget_tracking_states();
    std::optional<bool> subscription_tracking() const { return subscription_tracking_; }
    std::optional<bool> open_tracking() const { return open_tracking_; }
    std::optional<bool> click_tracking() const { return click_tracking_; }

  signals:
    void changed();
    // The connection test learned the account's tracking states (`learned`)
    // or forgot them after an error.
    void tracking_states_changed(bool learned);

  private:
    void update_status();
    void on_test_finished(quint64 test_id, bool connected, const QString& message, int subscription, int clicks,
                          int opens, bool error);

    CredentialStore& credentials_;
    EndpointOverrides endpoints_;
    std::optional<bool> subscription_tracking_;
    std::optional<bool> open_tracking_;
    std::optional<bool> click_tracking_;
    QPointer<QThread> thread_;
    quint64 test_id_ = 0;
    quint64 next_test_id_ = 1;

    QLineEdit* api_key_edit_ = nullptr;
    QPushButton* show_button_ = nullptr;
    QPushButton* test_button_ = nullptr;
    QLabel* test_status_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace brevlon
