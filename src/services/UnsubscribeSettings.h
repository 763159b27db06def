#pragma once

#include <QString>

namespace brevlon {

class SettingsManager;

// The settings that decide the unsubscribe link, read at send time.
struct UnsubscribeSettings {
    QString method = QStringLiteral("mailto");     // "mailto" or "url"
    QString provider = QStringLiteral("sendgrid"); // "sendgrid" or "smtp"
    // The unsubscribe mailbox after the reply-to and sender fallbacks; may be empty.
    QString mailbox;

    // Unsubscribe method, provider and the unsubscribe mailbox chain.
    static UnsubscribeSettings read(const SettingsManager& settings);
};

} // namespace brevlon
