/*
 * Provides a fixed table of help texts, keyed by the id of a field, button or figure. Each row
 * goes through entry(), which turns plain literals into a TooltipContent, and the finished list is
 * handed out by reference. The topic ids used here are among those that ContextMapper's default
 * contexts name, so renaming a topic means changing both tables.
 */
#include "ui/help/BuiltinTooltips.h"

namespace brevlon {

namespace {

// The optional texts are positional, so a row that needs a topic but no long text or example
// passes "" for those, as btn_import does. Literals are decoded as Latin-1, one character per
// byte: keep them to plain ASCII, since an accented letter stored as UTF-8 would come out as two
// characters.
TooltipContent entry(const char* id, const char* short_text, const char* long_text = "", const char* example = "",
                     const char* topic = "") {
    return TooltipContent{QString::fromLatin1(id),      QString::fromLatin1(short_text), QString::fromLatin1(long_text),
                          QString::fromLatin1(example), QString::fromLatin1(topic),      {}};
}

} // namespace

// The reference stays valid until static objects are destroyed at program exit, so callers may
// hold on to it while the application runs. They can't change the list through it; a caller that
// wants to add or replace entries works on its own copy.
const QList<TooltipContent>& builtin_tooltips() {
    // Built once, on the first call, and shared by later calls; the language makes that first
    // initialisation thread-safe. The ids are distinct, and nothing here checks for a repeated
    // one, so look through the list before adding a row.
    static const QList<TooltipContent> list{
        entry("email_input", "Enter the subscriber's email address",
              "The email address must be valid and unique in your list.", "jane.doe@example.org",
              "subscriber-management"),
        entry("first_name_input", "Enter the subscriber's first name", "Used for personalizing emails with merge tags.",
              "Jane"),
        entry("last_name_input", "Enter the subscriber's last name", "Used for personalizing emails with merge tags.",
              "Doe"),
        entry("consent_checkbox", "Check if the subscriber has given consent to receive emails",
              "Required for compliance with email regulations (CAN-SPAM, GDPR, CASL).", "", "subscriber-management"),
        entry("btn_add", "Add a new subscriber (Ctrl+N)"),
        entry("btn_edit", "Edit the selected subscriber (Enter)"),
        entry("btn_delete", "Delete selected subscriber(s) (Delete)"),
        entry("btn_import", "Import subscribers from a CSV file (Ctrl+I)", "", "", "import-export"),
        entry("btn_export", "Export subscribers to a CSV file (Ctrl+E)", "", "", "import-export"),
        entry("btn_search", "Search subscribers by email or name"),
        entry("subject_input", "Enter the email subject line",
              "Keep it under 50 characters for best visibility. Be clear and specific.",
              "Our Spring Newsletter: 3 Ways You Helped", "campaign-creation"),
        entry("preview_text_input", "Text shown after subject in inbox preview",
              "Optional. Shown in email client preview. Keep under 100 characters.",
              "Read about our latest community programs..."),
        entry("api_key_input", "Enter your SendGrid API key",
              "Generate an API key from your SendGrid dashboard. Use restricted access with Mail Send permission "
              "only.",
              "", "configuration"),
        entry("smtp_host_input", "SMTP server hostname", "", "smtp.example.org"),
        entry("smtp_port_input", "SMTP server port number", "Common ports: 587 (TLS), 465 (SSL), 25 (unencrypted)",
              "587"),
        entry("file_selector", "Select a CSV file to import", "", "", "import-export"),
        entry("skip_duplicates", "Skip rows with email addresses already in your list"),
        entry("update_duplicates", "Update existing subscribers with new data from import"),
        entry("require_consent", "Only import rows where consent is marked as 'yes'"),
        entry("schedule_date", "Select the date to send the campaign"),
        entry("schedule_time", "Select the time to send the campaign"),
        entry("schedule_timezone", "Timezone for the scheduled send time"),
        entry("open_rate", "Percentage of recipients who opened the email",
              "Note: Open tracking requires images to be loaded. Some email clients block this.", "", "analytics"),
        entry("click_rate", "Percentage of recipients who clicked a link", "", "", "analytics"),
        entry("bounce_rate", "Percentage of emails that couldn't be delivered",
              "High bounce rates can harm your sender reputation.", "", "analytics"),
    };
    return list;
}

} // namespace brevlon
