#pragma once

#include "services/sending/ProviderKind.h"

#include <QString>

#include <optional>

namespace brevlon {

class SettingsManager;

// The settings that decide the unsubscribe link, read at send time.
struct UnsubscribeSettings {
    QString method = QStringLiteral("mailto"); // "mailto" or "url"
    // Nothing when the stored value names no provider.
    std::optional<ProviderKind> provider = ProviderKind::SENDGRID;
    // The unsubscribe mailbox after the reply-to and sender fallbacks; may be empty.
    QString mailbox;

    // Unsubscribe method, provider and the unsubscribe mailbox chain.
    static UnsubscribeSettings read(const SettingsManager& settings);
};

} // namespace brevlon
