/*
 * Checks the editor's fields before a save, schedule or send and returns the first problem as text
 * for the user, or empty text when there is none.
 */
#include "ui/campaigns/CampaignForm.h"

namespace brevlon {

QString CampaignForm::draft_error() const {
    return name.trimmed().isEmpty() ? QStringLiteral("Please enter a campaign name.") : QString();
}

QString CampaignForm::send_error() const {
    if (name.trimmed().isEmpty())
        return QStringLiteral("Please enter a campaign name.");
    if (subject.trimmed().isEmpty())
        return QStringLiteral("Please enter an email subject.");
    const QString email = from_email.trimmed();
    if (email.isEmpty())
        return QStringLiteral("Please enter a sender email address.");
    // Both characters are required: "ann@example" has no dot and is refused.
    if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')))
        return QStringLiteral("Please enter a valid sender email address.");
    // A chosen template counts as content by itself, whatever body_html holds.
    if (!has_template && body_html.trimmed().isEmpty())
        return QStringLiteral("Please select a template from the gallery.");
    if (specific_segment && !segment_id)
        return QStringLiteral("Please select a segment to send to.");
    return QString();
}

} // namespace brevlon
