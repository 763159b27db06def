#include "ui/campaigns/send/PreSendCheck.h"

#include "models/Campaign.h"

#include <algorithm>

namespace brevlon {

namespace {

PreSendCheck check(const char* label, bool passed, const char* reason) {
    return {QString::fromUtf8(label), passed, passed ? QString() : QString::fromUtf8(reason)};
}

} // namespace

QList<PreSendCheck> PreSendCheck::evaluate(const Campaign& campaign, qsizetype recipient_count, bool has_sender,
                                           ProviderKind provider) {
    // Name the service the user chose, not always the API one.
    const char* not_configured = provider == ProviderKind::SMTP ? "SMTP not configured" : "SendGrid not configured";
    return {
        check("Subject line set", !campaign.subject().isEmpty(), "No subject line defined"),
        check("Sender email set", !campaign.from_email().isEmpty(), "No sender email defined"),
        check("Email content set", !campaign.body().isEmpty(), "No email content"),
        check("Recipients available", recipient_count > 0, "No subscribers to send to"),
        check("Email service configured", has_sender, not_configured),
    };
}

bool PreSendCheck::all_passed(const QList<PreSendCheck>& checks) {
    return std::all_of(checks.cbegin(), checks.cend(), [](const PreSendCheck& c) { return c.passed; });
}

} // namespace brevlon
