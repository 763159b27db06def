/*
 * Builds the HTML shell of the mail templates from fixed markup and the COLORS palette. Section
 * rows go into container(), which adds the footer row, and the resulting table is the kind of
 * content wrap_template() puts into its page. Palette colours are filled in here, while {{...}}
 * tokens pass through untouched for replacement at send time. The class names in container() and
 * the page's style rules depend on each other.
 */
#include "templates/BaseStyles.h"

namespace brevlon {

// Works from left to right in one pass. In "color: {c:white};" the marker starts at 7 and closes
// at 15, so 9 characters give way to "#ffffff" and the search goes on at 14, behind the new value.
QString with_colors(QString markup) {
    qsizetype at = markup.indexOf(QLatin1String("{c:"));
    while (at >= 0) {
        const qsizetype close = markup.indexOf(u'}', at + 3);
        // A marker that is never closed stays as written and ends the search.
        if (close < 0)
            break;
        const QString key = markup.mid(at + 3, close - at - 3);
        const auto it = COLORS.constFind(key);
        // An unknown key stays in the text; searching on from its closing brace keeps the loop
        // from finding it again.
        if (it == COLORS.constEnd()) {
            at = markup.indexOf(QLatin1String("{c:"), close);
            continue;
        }
        markup.replace(at, close - at + 1, *it);
        at = markup.indexOf(QLatin1String("{c:"), at + it->size());
    }
    return markup;
}

QString wrap_template(const QString& content) {
    // The title reads "{subject}" with single braces: it is never a token.
    static const QString head = with_colors(QStringLiteral(R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
    <meta charset="UTF-8">
    <meta name="viewport" content="width=device-width, initial-scale=1.0">
    <meta http-equiv="X-UA-Compatible" content="IE=edge">
    <title>{subject}</title>
    <!--[if mso]>
    <style type="text/css">
        table { border-collapse: collapse; }
        td { font-family: Arial, sans-serif; }
    </style>
    <![endif]-->
    <style type="text/css">
        @media only screen and (max-width: 600px) {
            .container { width: 100% !important; }
            .content-block { padding: 20px !important; }
            .header-text { font-size: 24px !important; }
        }
        @media (prefers-color-scheme: dark) {
            .body-wrapper { background-color: #1f2937 !important; }
            .content-wrapper { background-color: #374151 !important; }
            .text-dark { color: #f9fafb !important; }
            .text-medium { color: #d1d5db !important; }
        }
    </style>
</head>
<body class="body-wrapper" style="margin: 0; padding: 0; font-family: Arial, Helvetica, sans-serif; background-color: {c:background};">
    <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: {c:background};">
        <tr>
            <td align="center" style="padding: 20px 10px;">
)HTML"));
    // Closes the cell, row, table, body and document that head leaves open, so the content must
    // fit inside a table cell.
    static const QString tail = QStringLiteral(R"HTML(
            </td>
        </tr>
    </table>
</body>
</html>
)HTML");
    // Plain joining leaves percent signs in the content alone, which arg() could take for place
    // markers. Colour markers in the content are not replaced here.
    return head + content + tail;
}

// Returns a bare table row, so it is valid only inside a table, as container() uses it.
QString template_footer() {
    // No links of its own: they arrive as the send-time value of unsubscribe_links.
    static const QString footer = with_colors(QStringLiteral(R"HTML(
<tr>
    <td>
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="margin-top: 30px;">
            <tr>
                <td align="center" style="padding: 20px; border-top: 1px solid {c:border};">
                    <p style="font-size: 12px; color: {c:text_light}; margin: 0 0 10px 0;">
                        {{organization_name}}<br>
                        {{organization_address}}
                    </p>
                    {{unsubscribe_links}}
                </td>
            </tr>
        </table>
    </td>
</tr>)HTML"));
    return footer;
}

// All four values go in through one arg() call, so an escape such as "%20" in the url is not taken
// for a place marker. The numbers follow the argument order, which is why %4 may stand before %3.
QString filled_button(const QString& color, const QString& url, const QString& text) {
    return QStringLiteral(R"HTML(
<table role="presentation" cellspacing="0" cellpadding="0" border="0" align="center" style="margin: 20px auto;">
    <tr>
        <td align="center" style="border-radius: 6px; background-color: %1;">
            <a href="%2" style="display: inline-block; padding: 14px 28px; font-size: 16px; font-weight: bold; color: %4; text-decoration: none; border-radius: 6px;">%3</a>
        </td>
    </tr>
</table>)HTML")
        .arg(color, url, text, COLORS.value(QStringLiteral("white")));
}

// The padding is 2px smaller than in filled_button() to make up for the border: 12 + 2 = 14 and 26
// + 2 = 28, so both buttons take the same space.
QString outlined_button(const QString& color, const QString& url, const QString& text) {
    return QStringLiteral(R"HTML(
<table role="presentation" cellspacing="0" cellpadding="0" border="0" align="center" style="margin: 20px auto;">
    <tr>
        <td align="center" style="border-radius: 6px; border: 2px solid %1;">
            <a href="%2" style="display: inline-block; padding: 12px 26px; font-size: 16px; font-weight: bold; color: %1; text-decoration: none; border-radius: 6px;">%3</a>
        </td>
    </tr>
</table>)HTML")
        .arg(color, url, text);
}

// rows must be complete table rows, as they are placed directly inside the table.
QString container(const QString& rows, int corner_radius_px, const QString& extra_style) {
    QString style = QStringLiteral("max-width: 600px; background-color: %1; border-radius: %2px; overflow: hidden;")
                        .arg(COLORS.value(QStringLiteral("white")))
                        .arg(corner_radius_px);
    // The fixed style ends with a semicolon, so extra declarations can follow after a space.
    if (!extra_style.isEmpty())
        style += QLatin1Char(' ') + extra_style;
    // The class "container" lets the page's narrow-screen rule widen the table to 100%, and
    // "content-wrapper" lets the dark-mode rule change its background; both rules use !important
    // to override the inline style.
    return QStringLiteral("<table role=\"presentation\" class=\"container content-wrapper\" width=\"600\" "
                          "cellspacing=\"0\" cellpadding=\"0\" border=\"0\" align=\"center\" style=\"%1\">%2%3\n"
                          "</table>")
        .arg(style, rows, template_footer());
}

} // namespace brevlon
