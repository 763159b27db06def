#pragma once

#include "services/sending/EndpointOverrides.h"
#include "services/sending/ProviderKind.h"

#include <QWidget>

#include <optional>

class QGroupBox;

namespace brevlon {

class CardSelectionGroup;
class ConfigurationPathBanner;
class CredentialStore;
class ImapSettingsSection;
class SendGridSettingsGroup;
class SettingsManager;
class SettingsProblems;
class SmtpSettingsGroup;
class UnsubscribeSettingsGroup;

// The "Email Provider" tab: the provider cards and both providers'
// credentials, the unsubscribe method and inbox scanning, with the banner
// that sums up the chosen path.
class ProviderSettingsTab : public QWidget {
    Q_OBJECT

  public:
    ProviderSettingsTab(CredentialStore& credentials, SettingsManager& settings, const EndpointOverrides& endpoints,
                        QWidget* parent = nullptr);

    void load();
    void store();
    // The chosen provider's credentials (whether they are there only when
    // `require_credentials`) and the single-line checks of both providers;
    // the unsubscribe and IMAP groups validate on their own.
    void validate(bool require_credentials, SettingsProblems& problems) const;
    void reset();

    std::optional<ProviderKind> provider() const;
    SendGridSettingsGroup* sendgrid() const { return sendgrid_; }
    UnsubscribeSettingsGroup* unsubscribe() const { return unsubscribe_; }
    ImapSettingsSection* imap() const { return imap_; }
    SmtpSettingsGroup* smtp() const { return smtp_; }

  signals:
    void changed();
    // The provider or what is known of its tracking settings changed.
    void tracking_availability_changed();

  private:
    QGroupBox* build_provider_group();
    void on_provider_changed();
    void on_tracking_states_changed(bool learned);
    void update_banner();

    SettingsManager& settings_;
    ConfigurationPathBanner* banner_ = nullptr;
    CardSelectionGroup* provider_cards_ = nullptr;
    SendGridSettingsGroup* sendgrid_ = nullptr;
    SmtpSettingsGroup* smtp_ = nullptr;
    UnsubscribeSettingsGroup* unsubscribe_ = nullptr;
    ImapSettingsSection* imap_ = nullptr;
};

} // namespace brevlon
