/*
 * Supplies the user guide's text and its table of contents, and wraps the text into complete HTML
 * pages. body() reads the resource once and keeps it; page() and print_page() put the same style
 * sheet and body together, the latter with a title page in front. The section list is written by
 * hand and is separate from the HTML, so the two have to be kept in step: an anchor listed here
 * but absent from the guide gives a contents entry that scrolls nowhere.
 */
#include "ui/help/HelpDocument.h"

#include "utils/Logger.h"

#include <QFile>

namespace brevlon {

// Uses the same module name as the help dialog, so the messages of both appear under one name.
static const Logger logger = Logger::module(QStringLiteral("ui.help.help_dialog"));

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<HelpDocument::Section>& HelpDocument::sections() {
    // Order matters: the contents tree puts every entry with false under the nearest entry with
    // true above it. Moving "FAQ" below "Keyboard Shortcuts" would move it into that chapter.
    // Anchors should be unique, as they alone identify a section.
    static const QList<Section> list{
        {QStringLiteral("getting-started"), QStringLiteral("Getting Started"), true},
        {QStringLiteral("overview"), QStringLiteral("Overview"), false},
        {QStringLiteral("first-steps"), QStringLiteral("First Steps"), false},
        {QStringLiteral("interface"), QStringLiteral("Understanding the Interface"), false},
        {QStringLiteral("subscribers"), QStringLiteral("Managing Subscribers"), true},
        {QStringLiteral("add-subscribers"), QStringLiteral("Adding Subscribers"), false},
        {QStringLiteral("import-export"), QStringLiteral("Import & Export"), false},
        {QStringLiteral("segments"), QStringLiteral("Creating Segments"), false},
        {QStringLiteral("campaigns"), QStringLiteral("Email Campaigns"), true},
        {QStringLiteral("create-campaign"), QStringLiteral("Creating a Campaign"), false},
        {QStringLiteral("templates"), QStringLiteral("Using Templates"), false},
        {QStringLiteral("personalization"), QStringLiteral("Personalization"), false},
        {QStringLiteral("scheduling"), QStringLiteral("Scheduling"), false},
        {QStringLiteral("sending"), QStringLiteral("Sending Campaigns"), false},
        {QStringLiteral("analytics"), QStringLiteral("Analytics Dashboard"), true},
        {QStringLiteral("dashboard-overview"), QStringLiteral("Dashboard Overview"), false},
        {QStringLiteral("sync-events"), QStringLiteral("Syncing Events from SendGrid"), false},
        {QStringLiteral("simulate-events"), QStringLiteral("Simulating Events"), false},
        {QStringLiteral("metrics"), QStringLiteral("Understanding Metrics"), false},
        {QStringLiteral("reports"), QStringLiteral("Generating Reports"), false},
        {QStringLiteral("settings"), QStringLiteral("Settings & Configuration"), true},
        {QStringLiteral("email-provider"), QStringLiteral("Email Provider Setup"), false},
        {QStringLiteral("sendgrid-setup"), QStringLiteral("SendGrid Configuration"), false},
        {QStringLiteral("smtp-setup"), QStringLiteral("SMTP Configuration"), false},
        {QStringLiteral("preferences"), QStringLiteral("Application Preferences"), false},
        {QStringLiteral("troubleshooting"), QStringLiteral("Troubleshooting"), true},
        {QStringLiteral("common-issues"), QStringLiteral("Common Issues"), false},
        {QStringLiteral("error-messages"), QStringLiteral("Error Messages"), false},
        {QStringLiteral("faq"), QStringLiteral("FAQ"), false},
        {QStringLiteral("keyboard-shortcuts"), QStringLiteral("Keyboard Shortcuts"), true},
    };
    return list;
}

// Compares exactly, including case: "faq" is found, "FAQ" is not. An empty anchor matches no
// entry.
bool HelpDocument::has_section(const QString& anchor) {
    for (const Section& section : sections())
        if (section.anchor == anchor)
            return true;
    return false;
}

QString HelpDocument::body() {
    // The lambda runs only on the first call, and its result is kept for the rest of the run. That
    // includes a failure: the error is logged once, and each later call returns the same empty
    // text, leaving the pages without a guide but still valid.
    static const QString text = [] {
        QFile file(QStringLiteral(":/help/user_guide.html"));
        if (!file.open(QIODevice::ReadOnly)) {
            logger.error(QStringLiteral("User guide resource is missing"));
            return QString();
        }
        return QString::fromUtf8(file.readAll());
    }();
    return text;
}

namespace {

// The size fills %1 first, then the two colours fill %2 and %3 in one call. A percent sign
// followed by a digit, if added to this CSS, would be taken for a placeholder.
QString style(int font_px) {
    return QStringLiteral("body { font-family: 'Segoe UI', Arial, sans-serif; font-size: %1px; line-height: 1.6; "
                          "color: %2; background-color: %3; }"
                          "h1 { color: #2c3e50; border-bottom: 2px solid #3498db; }"
                          "h2 { color: #34495e; } h3 { color: #7f8c8d; }"
                          "code { background-color: #ecf0f1; color: #2c3e50; }"
                          "pre { background-color: #ecf0f1; color: #2c3e50; }"
                          "a { color: #1f6fb2; }"
                          ".note { background-color: #e8f4fd; border-left: 4px solid #3498db; }"
                          ".warning { background-color: #fdf3e8; border-left: 4px solid #e67e22; }"
                          ".tip { background-color: #e8fdf0; border-left: 4px solid #27ae60; }"
                          "table { border-collapse: collapse; } td, th { border: 1px solid #bdc3c7; padding: 4px; }"
                          "th { background-color: #ecf0f1; }"
                          ".footer { color: #7f8c8d; text-align: center; }")
        .arg(font_px)
        .arg(QLatin1String(HelpDocument::TEXT), QLatin1String(HelpDocument::BACKGROUND));
}

} // namespace

// Both parts go in through a single arg() call, which does not look for placeholders inside
// inserted text. With two chained calls, a "%2" in the first part inserted would be replaced as
// well.
QString HelpDocument::page(int font_px) {
    return QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>").arg(style(font_px), body());
}

// font_px sets the size of the guide's text; the two title lines have fixed sizes of 32 and 24
// pixels and do not follow it. The empty last paragraph only carries the page break.
QString HelpDocument::print_page(int font_px) {
    // Qt breaks pages before a block, so the guide's first block starts the second page.
    const QString title = QStringLiteral(
        "<h1 align=\"center\" style=\"margin-top: 200px; font-size: 32px; color: #2c3e50;\">Velmora Brevlon</h1>"
        "<h2 align=\"center\" style=\"font-size: 24px; color: #7f8c8d;\">User Guide</h2>"
        "<p align=\"center\" style=\"margin-top: 50px; color: #95a5a6;\">Version 1.0</p>"
        "<p style=\"page-break-before: always; margin: 0;\"></p>");
    // The style sheet, title and guide are again inserted in one pass, so percent signs in the
    // guide stay as written.
    return QStringLiteral("<html><head><style>%1</style></head><body>%2%3</body></html>")
        .arg(style(font_px), title, body());
}

} // namespace brevlon
