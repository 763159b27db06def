/*
 * Builds the built-in templates once and answers lookups on them by name or category. A table
 * pairs literal names, subjects and preview texts with the content from the body functions, and
 * each row becomes a map whose content has gone through wrap_template. Both kinds of lookup scan
 * the shared list in order and hand back copies, so a caller may change a result without altering
 * the list.
 */
#include "templates/BuiltinTemplates.h"

#include "templates/BaseStyles.h"
#include "templates/BuiltinTemplateBodies.h"

namespace brevlon {

namespace {

// Category is read as Latin-1 and the other texts as UTF-8, so a category must stay plain ASCII
// while names and subjects may hold other characters. The five texts share one type: two of them
// swapped in a call still compile and end up under the wrong key.
QVariantMap make_template(const char* name, const char* category, const char* description, const char* subject,
                          const char* preview, const QString& content) {
    // The lookups below read "name" and "category" by these exact keys. A key renamed in one place
    // only gives no error: value() returns an invalid QVariant, its string is empty, and nothing
    // matches. The order of the entries is free, because QVariantMap sorts by key.
    return {
        {QStringLiteral("name"), QString::fromUtf8(name)},
        {QStringLiteral("category"), QString::fromLatin1(category)},
        {QStringLiteral("description"), QString::fromUtf8(description)},
        {QStringLiteral("subject_template"), QString::fromUtf8(subject)},
        {QStringLiteral("preview_text"), QString::fromUtf8(preview)},
        {QStringLiteral("html_body"), wrap_template(content)},
    };
}

// Placeholders such as {{first_name}} are stored as written; nothing here fills them in.
QList<QVariantMap> build_templates() {
    using namespace builtin_bodies;
    // Row order is the order callers see, also within a category. The category need not follow the
    // name: "Announcement - Urgent" is stored under "alert", so a lookup of "announcement" finds
    // one template, while "update" finds three, the two blank ones and "Update - General". Names
    // must stay unique, since the lookup by name stops at the first match.
    return {
        make_template("Blank - Custom HTML", "update",
                      "Start from scratch or paste HTML from external sources (Word, Markdown, etc.)",
                      "{{subject_line}}", "", blank_custom_html()),
        make_template("Blank - Minimal", "update",
                      "Minimal template with just content area - ideal for pasting complete HTML", "{{subject_line}}",
                      "", blank_minimal()),
        make_template("Newsletter - Classic", "newsletter",
                      "Clean, professional newsletter with header image and content sections",
                      "{{organization_name}} Newsletter - {{month}} {{year}}",
                      "Your monthly update from {{organization_name}}", newsletter_classic()),
        make_template("Newsletter - Modern", "newsletter", "Contemporary design with large imagery and minimal text",
                      "{{organization_name}}: What's New This Month", "Exciting updates from {{organization_name}}",
                      newsletter_modern()),
        make_template("Announcement - Standard", "announcement", "Clear, direct announcement with prominent headline",
                      "Important Announcement from {{organization_name}}", "{{announcement_preview}}",
                      announcement_standard()),
        make_template("Announcement - Urgent", "alert",
                      "High-visibility alert template for time-sensitive communications",
                      "URGENT: {{alert_subject}} - Action Required", "Immediate action required: {{alert_preview}}",
                      announcement_urgent()),
        make_template("Appeal - Donation Request", "appeal", "Compelling donation appeal with impact statistics",
                      "{{first_name}}, Your Support Can Make a Difference",
                      "Help us reach our goal of {{fundraising_goal}}", appeal_donation_request()),
        make_template("Appeal - Year-End Giving", "appeal", "End-of-year tax-deductible donation appeal",
                      "Last Chance for Tax-Deductible Giving in {{year}}",
                      "Make your year-end gift count - deadline {{deadline}}", appeal_year_end()),
        make_template("Event - Invitation", "event", "Elegant event invitation with RSVP functionality",
                      "You're Invited: {{event_name}}", "Join us on {{event_date}} for {{event_name}}",
                      event_invitation()),
        make_template("Event - Reminder", "event", "Friendly reminder for upcoming registered events",
                      "Reminder: {{event_name}} is {{time_until_event}}",
                      "Don't forget! {{event_name}} is coming up on {{event_date}}", event_reminder()),
        make_template("Thank You - Donation", "thank_you", "Heartfelt thank you for donations with impact summary",
                      "Thank You, {{first_name}}! Your Gift Makes a Difference",
                      "Your generous donation of {{donation_amount}} will help...", thank_you_donation()),
        make_template("Welcome - New Subscriber", "welcome", "Warm welcome email for new newsletter subscribers",
                      "Welcome to {{organization_name}}, {{first_name}}!",
                      "Thank you for joining our community. Here's what to expect...", welcome_new_subscriber()),
        make_template("Update - General", "update", "Simple, clean template for general updates and announcements",
                      "Update from {{organization_name}}", "{{preview_text}}", update_general()),
    };
}

} // namespace

// The reference stays valid until static objects are destroyed at exit. If building the list
// throws, the static counts as not built and the next call tries again.
const QList<QVariantMap>& BUILTIN_TEMPLATES() {
    // Thread-safe one-time construction; the list is read-only afterwards.
    static const QList<QVariantMap> templates = build_templates();
    return templates;
}

// An unknown name gives an empty optional, so test the result before reading it. The returned map
// is a copy that shares its data with the list until one side is written to.
std::optional<QVariantMap> get_template_by_name(const QString& name) {
    for (const QVariantMap& tmpl : BUILTIN_TEMPLATES())
        if (tmpl.value(QStringLiteral("name")).toString() == name)
            return tmpl;
    return std::nullopt;
}

// A category that no template has gives an empty list, not an error.
QList<QVariantMap> get_templates_by_category(const QString& category) {
    QList<QVariantMap> out;
    for (const QVariantMap& tmpl : BUILTIN_TEMPLATES())
        if (tmpl.value(QStringLiteral("category")).toString() == category)
            out.append(tmpl);
    return out;
}

// The QString argument selects the overload above. Templates are found only when enum_value gives
// the same text as the table, for example "thank_you" with its underscore.
QList<QVariantMap> get_templates_by_category(TemplateCategory category) {
    return get_templates_by_category(enum_value(category));
}

} // namespace brevlon
