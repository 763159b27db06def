#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace brevlon {

class CredentialStore;
class SettingsManager;

// Writes what the getting-started wizard collected: the settings into the
// settings store, the secrets only into the credential store. A step that
// was skipped is passed as nothing and changes nothing.
class WizardSettingsApplier {
  public:
    struct Input {
        std::optional<QVariantMap> sender;
        std::optional<QVariantMap> email;
        QString api_key;
        QString smtp_password;
    };

    WizardSettingsApplier(SettingsManager& settings, CredentialStore& credentials);

    // What the user must hear about: a secret that could not be stored, or
    // one held in memory only until the application closes.
    QStringList apply(const Input& input);

  private:
    void store_secret(int type, const QString& value, const QString& what, QStringList& problems);

    SettingsManager& settings_;
    CredentialStore& credentials_;
};

} // namespace brevlon
