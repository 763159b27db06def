/*
 * Works out whether a campaign is ready to go out, without sending or changing anything. evaluate
 * turns the campaign and the facts its caller gathered into rows that pass or fail with a reason,
 * and all_passed reduces them to one answer. Settings, recipient count and sender arrive as
 * arguments, so the rows are as current as what the caller read.
 */
#include "ui/campaigns/send/PreSendCheck.h"

#include "models/Campaign.h"
#include "services/ContentTokenCheck.h"
#include "services/TokenSyntax.h"

#include <algorithm>

namespace brevlon {

namespace {

PreSendCheck check(const char* label, bool passed, const char* reason) {
    return {QString::fromUtf8(label), passed, passed ? QString() : QString::fromUtf8(reason)};
}

} // namespace

QList<PreSendCheck> PreSendCheck::evaluate(const Campaign& campaign, qsizetype recipient_count, bool has_sender,
                                           const Organization& organization, ProviderKind provider) {
    const QStringList unfilled =
        ContentTokenCheck::unfilled(campaign.subject(), campaign.body(), campaign.content_data());
    // Name the service the user chose, not always the API one.
    const char* not_configured = provider == ProviderKind::SMTP ? "SMTP not configured" : "SendGrid not configured";
    QList<PreSendCheck> checks{
        check("Subject line set", !campaign.subject().isEmpty(), "No subject line defined"),
        check("Sender email set", !campaign.from_email().isEmpty(), "No sender email defined"),
        check("Email content set", !campaign.body().isEmpty(), "No email content"),
        {QStringLiteral("Content fields filled"), unfilled.isEmpty(),
         unfilled.isEmpty() ? QString() : QStringLiteral("Still unfilled: ") + ContentTokenCheck::describe(unfilled)},
        check("Recipients available", recipient_count > 0, "No subscribers to send to"),
        check("Email service configured", has_sender, not_configured),
    };
    const QStringList used = TokenSyntax::extract(campaign.subject()) + TokenSyntax::extract(campaign.body());
    // Trimming makes a setting of blanks count as empty. The order here is the order of the names
    // in the reason.
    const QList<std::pair<const char*, QString>> tokens{
        {"organization_name", organization.name.trimmed()},
        {"organization_address", organization.address.trimmed()},
    };
    QStringList empty;
    bool uses_any = false;
    for (const auto& [token, value] : tokens) {
        // An empty setting must not block a campaign that never uses its token.
        if (!used.contains(QLatin1String(token)))
            continue;
        uses_any = true;
        // Whatever is not the name is labelled the address, so a third token in the list would
        // need its own label here.
        if (value.isEmpty())
            empty << (QLatin1String(token) == QLatin1String("organization_name")
                          ? QStringLiteral("Organization Name")
                          : QStringLiteral("Organization Address"));
    }
    if (uses_any) {
        // With both empty this reads "Organization Name and Organization Address are empty in",
        // with one "Organization Name is empty in". With none empty the text has no subject and is
        // dropped below.
        const QString reason = QStringLiteral("%1 empty in Settings → Sender Info")
                                   .arg(empty.join(QStringLiteral(" and ")) +
                                        (empty.size() > 1 ? QStringLiteral(" are") : QStringLiteral(" is")));
        checks.append(
            {QStringLiteral("Organization details set"), empty.isEmpty(), empty.isEmpty() ? QString() : reason});
    }
    return checks;
}

// An empty list passes, so the answer means something only for a list that evaluate has filled.
bool PreSendCheck::all_passed(const QList<PreSendCheck>& checks) {
    return std::all_of(checks.cbegin(), checks.cend(), [](const PreSendCheck& c) { return c.passed; });
}

} // namespace brevlon
