/*
 * Supplies sample text for template tokens, so that a template can be shown filled in without a
 * real recipient. A constant table, built once, holds the invented values; a second, small map is
 * put together on every call from the settings and today's date. all_values lays the second over
 * the first, and value_for looks a token up in whichever map it is given, so a caller can fetch
 * one map and use it for many lookups. The settings are read here and not changed.
 */
#include "ui/campaigns/TokenSampleValues.h"

#include "services/SettingsManager.h"
#include "services/UnsubscribeLink.h"
#include "services/sending/SendTimeTokens.h"

#include <QDate>

namespace brevlon {

namespace {

// The table is a function-local static, so it is built on the first call and not at program start,
// and that build runs unsubscribe_links_sample() once. Later calls return a reference to the same
// const map, which stays valid until the program exits. A value that can change while the program
// runs, such as a setting or the date, would freeze here and belongs in live_values().
const QMap<QString, QString>& fixed_values() {
    // Rows can stand in any order, since QMap sorts by key. A key listed twice would keep only the
    // later value.
    static const QMap<QString, QString> values{
        {"first_name", "Jane"},
        {"last_name", "Doe"},
        {"name", "Jane Doe"},
        {"email", "jane.doe@example.com"},
        {"unsubscribe_url", "#unsubscribe"},
        {"preferences_url", "#preferences"},
        {"unsubscribe_links", TokenSampleValues::unsubscribe_links_sample()},
        {"newsletter_tagline", "Making a difference together"},
        {"headline", "Important Update"},
        {"subheadline", "Here is what has been happening in our community"},
        {"button_text", "Learn More"},
        {"button_url", "https://www.example.org/learn-more"},
        {"deadline", "March 15, 2026"},
        {"stat1_number", "500+"},
        {"stat1_label", "Families Served"},
        {"stat2_number", "$50K"},
        {"stat2_label", "Raised This Year"},
        {"stat3_number", "100"},
        {"stat3_label", "Volunteers"},
        {"donation_amount", "$50"},
        {"fundraising_goal", "$25,000"},
        {"transaction_id", "TXN-2026-00123"},
        {"ein_number", "12-3456789"},
        {"goal_amount", "$100,000"},
        {"amount_raised", "$75,000"},
        {"progress_percent", "75"},
        {"days_remaining", "30"},
        {"event_name", "Annual Gala"},
        {"event_time", "6:00 PM"},
        {"dress_code", "Business Casual"},
        {"time_until_event", "2 weeks"},
        {"sender_name", "John Smith"},
        {"sender_title", "Executive Director"},
        {"subject_line", "Your Email Subject"},
        {"custom_content", "<p>Your content goes here.</p>"},
        {"intro_paragraph", "Thank you for being part of our community. Here is a look at what we accomplished "
                            "together this month."},
        {"main_content", "We are excited to share some important news about our programs and the people they "
                         "serve."},
        {"featured_title", "Community Spotlight"},
        {"featured_content", "Meet the volunteers who made our spring food drive the most successful yet."},
        {"featured_link", "https://www.example.org/featured"},
        {"article1_title", "Expanded programs for youth development"},
        {"article1_excerpt", "Our after-school program now reaches twice as many students as last year."},
        {"article2_title", "Volunteer of the Month"},
        {"article2_excerpt", "This month we celebrate a volunteer who has given over 200 hours of service."},
        {"feature1_title", "New Community Center"},
        {"feature1_desc", "A welcoming space for classes, meetings and family events."},
        {"feature2_title", "Mentorship Program"},
        {"feature2_desc", "Pairing young people with caring adult mentors."},
        {"announcement_title", "Exciting News from Our Team"},
        {"announcement_body", "We are pleased to announce the opening of our second location this spring."},
        {"announcement_preview", "Our second location opens this spring"},
        {"alert_preview", "The office is closed on Friday"},
        {"preview_text", "A short update from our team"},
        {"closing_paragraph", "Thank you for your continued support. None of this would be possible without you."},
        {"key_point_1", "Programs now run six days a week"},
        {"key_point_2", "Registration opens on the first of the month"},
        {"key_point_3", "All services remain free of charge"},
        {"alert_title", "Schedule Change"},
        {"alert_subject", "Office Closure"},
        {"alert_message", "Our office will be closed on Friday due to severe weather."},
        {"action_required", "Please reschedule any appointments planned for Friday."},
        {"appeal_headline", "Help Us Reach Every Family in Need"},
        {"appeal_subheadline", "Your gift today provides meals for local families"},
        {"story_paragraph", "When Maria came to us last winter, she was struggling to feed her three children. "
                            "Today, thanks to supporters like you, her family is thriving."},
        {"closing_message", "Together we can make a lasting difference in our community."},
        {"donate_link_25", "https://www.example.org/donate?amount=25"},
        {"donate_link_50", "https://www.example.org/donate?amount=50"},
        {"donate_link_100", "https://www.example.org/donate?amount=100"},
        {"donate_link_other", "https://www.example.org/donate"},
        {"donate_link", "https://www.example.org/donate"},
        {"donation_date", "January 15, 2026"},
        {"year_end_message", "As the year comes to a close, we are grateful for everything we achieved together."},
        {"impact_message", "Your donation will provide 50 nutritious meals to families in our community."},
        {"event_date", "Saturday, April 18, 2026"},
        {"event_location", "Grand Ballroom, City Center"},
        {"event_address", "456 Oak Avenue, Anytown, CA 90210"},
        {"invitation_message", "Join us for an evening of celebration as we honour our volunteers and supporters."},
        {"additional_info", "Parking is available in the garage next to the venue."},
        {"rsvp_accept_url", "https://www.example.org/rsvp?accept=true"},
        {"rsvp_decline_url", "https://www.example.org/rsvp?accept=false"},
        {"rsvp_deadline", "April 1, 2026"},
        {"what_to_bring", "Comfortable shoes and a reusable water bottle."},
        {"contact_email", "events@example.org"},
        {"about_link", "https://www.example.org/about"},
        {"volunteer_link", "https://www.example.org/volunteer"},
        {"campaign_name", "Spring Food Drive"},
        {"share_facebook", "https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fwww.example.org"},
        {"share_twitter", "https://twitter.com/intent/tweet?url=https%3A%2F%2Fwww.example.org"},
        {"share_linkedin", "https://www.linkedin.com/sharing/share-offsite/?url=https%3A%2F%2Fwww.example.org"},
    };
    return values;
}

} // namespace

// Splits the block at its newlines, trims each piece and joins the pieces again: the three lines
// "a", "  b" and "c" come out as "a b c". An empty line in the middle leaves two spaces in a row,
// which HTML normally shows as one.
QString TokenSampleValues::unsubscribe_links_sample() {
    QStringList lines = UnsubscribeLink::links_html(QStringLiteral("#unsubscribe")).split(QLatin1Char('\n'));
    // The reference matters: a copy would be trimmed and thrown away.
    for (QString& line : lines)
        line = line.trimmed();
    // The space keeps words apart that only a line break separated.
    return lines.join(QLatin1Char(' '));
}

// Reads the settings and the clock on each call, so a changed organisation name shows up the next
// time a caller asks.
QMap<QString, QString> TokenSampleValues::live_values() {
    const SettingsManager& settings = get_settings_manager();
    const QString organization = settings.get_organization_name();
    const QString address = settings.get_organization_address();
    // Read once so that month, year and day agree. Three separate reads around midnight on 31
    // December could pair December with the new year.
    const QDate today = QDate::currentDate();
    return {
        {QStringLiteral("organization_name"), organization.isEmpty() ? DEFAULT_ORGANIZATION_NAME : organization},
        {QStringLiteral("organization_address"), address.isEmpty() ? DEFAULT_ORGANIZATION_ADDRESS : address},
        {QStringLiteral("month"), SendTimeTokens::english_month_name(today.month())},
        {QStringLiteral("year"), QString::number(today.year())},
        {QStringLiteral("day"), QString::number(today.day())},
    };
}

QMap<QString, QString> TokenSampleValues::all_values() {
    // QMap shares its data until one side is changed, so the insert below detaches this copy and
    // leaves the static table as it was.
    QMap<QString, QString> values = fixed_values();
    // Inserting a whole map overwrites equal keys, so a live value would win over a fixed one. At
    // present no key is in both.
    values.insert(live_values());
    return values;
}

// The lookup is exact and case-sensitive. With the full map "first_name" gives "Jane", while
// "First_Name" is not found and gives "[First_Name]", so an unknown token stays visible in the
// text.
QString TokenSampleValues::value_for(const QString& token, const QMap<QString, QString>& values) {
    const auto it = values.constFind(token);
    // A token that is present with an empty value returns that empty text; the brackets mark only
    // an absent key.
    return it != values.constEnd() ? *it : QLatin1Char('[') + token + QLatin1Char(']');
}

} // namespace brevlon
