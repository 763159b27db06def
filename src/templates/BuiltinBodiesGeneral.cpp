/*
 * Builds the HTML bodies for two blank layouts, two newsletters and a general update. Literal rows
 * pass through with_colors for their {c:name} marks, a shared button row is added for the
 * newsletters and the update, and container wraps the result, in some cases with extra styling
 * arguments. Double-brace fields are left for a later step to fill.
 */
#include "templates/BaseStyles.h"
#include "templates/BuiltinTemplateBodies.h"

namespace brevlon::builtin_bodies {

namespace {

// Row with a filled button in the primary colour, shared by the three builders below that need
// one, so a change here shows in both newsletters and the update. It brings its own leading
// newline and looks up its own colour, and can be appended after with_colors has run.
QString primary_button_row() {
    return QStringLiteral("\n<tr>\n    <td class=\"content-block\" style=\"padding: 0 40px 20px 40px;\">") +
           filled_button(COLORS.value(QStringLiteral("primary"))) + QStringLiteral("\n    </td>\n</tr>");
}

} // namespace

// Builds a layout with header, greeting and signature around free content. custom_content sits
// directly in a table cell, not in a <p>, because block elements such as headings or lists would
// end a paragraph early. The cell carries the font size and colour so that plain text inherits
// them.
QString blank_custom_html() {
    return container(with_colors(QStringLiteral(R"HTML(
<!-- Optional header: delete this row for a message without a band -->
<tr>
    <td style="background-color: {c:primary}; padding: 24px 40px; text-align: center;">
        <h1 class="header-text" style="margin: 0; font-size: 26px; color: {c:white};">{{organization_name}}</h1>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 10px 40px;">
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Dear {{first_name}},</p>
    </td>
</tr>
<tr>
    <td class="content-block text-medium" style="padding: 0 40px; font-size: 16px; line-height: 1.6; color: {c:text_medium};">
        {{custom_content}}
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 20px 40px 30px 40px;">
        <p class="text-dark" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">
            Best regards,<br>
            <strong>{{sender_name}}</strong><br>
            <span class="text-medium" style="color: {c:text_medium};">{{sender_title}}</span>
        </p>
    </td>
</tr>)HTML")));
}

// The same free content as blank_custom_html but with no header, greeting or signature, so
// anything of that kind must come inside custom_content itself.
QString blank_minimal() {
    return container(with_colors(QStringLiteral(R"HTML(
<tr>
    <td class="content-block text-dark" style="padding: 40px; font-size: 16px; line-height: 1.6; color: {c:text_dark};">
        {{custom_content}}
    </td>
</tr>)HTML")));
}

// Builds the classic newsletter: a header, an introduction, one featured story with a link, and
// two short articles. The articles have a title and excerpt but no link field, and only the first
// draws a divider below it, so a third article would need one added to the second.
QString newsletter_classic() {
    const QString rows = with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:primary}; padding: 32px 40px; text-align: center;">
        <h1 class="header-text" style="margin: 0; font-size: 30px; color: {c:white};">{{organization_name}}</h1>
        <p style="margin: 8px 0 0 0; font-size: 16px; color: {c:white}; opacity: 0.9;">{{newsletter_tagline}}</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 20px 40px;">
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Dear {{first_name}},</p>
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{intro_paragraph}}</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: {c:background}; border-left: 4px solid {c:primary}; border-radius: 6px;">
            <tr>
                <td style="padding: 24px;">
                    <h2 class="text-dark" style="margin: 0 0 12px 0; font-size: 22px; color: {c:text_dark};">{{featured_title}}</h2>
                    <p class="text-medium" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{featured_content}}</p>
                    <a href="{{featured_link}}" style="font-size: 16px; font-weight: bold; color: {c:primary}; text-decoration: none;">Read More &rarr;</a>
                </td>
            </tr>
        </table>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0">
            <tr>
                <td style="padding: 16px 0; border-bottom: 1px solid {c:border};">
                    <h3 class="text-dark" style="margin: 0 0 8px 0; font-size: 18px; color: {c:text_dark};">{{article1_title}}</h3>
                    <p class="text-medium" style="margin: 0; font-size: 15px; line-height: 1.6; color: {c:text_medium};">{{article1_excerpt}}</p>
                </td>
            </tr>
            <tr>
                <td style="padding: 16px 0;">
                    <h3 class="text-dark" style="margin: 0 0 8px 0; font-size: 18px; color: {c:text_dark};">{{article2_title}}</h3>
                    <p class="text-medium" style="margin: 0; font-size: 15px; line-height: 1.6; color: {c:text_medium};">{{article2_excerpt}}</p>
                </td>
            </tr>
        </table>
    </td>
</tr>)HTML"));
    // The shadow is passed as a full CSS declaration, semicolon included, in the third position,
    // which is why the 8 before it is spelled out.
    return container(rows + primary_button_row(), 8, QStringLiteral("box-shadow: 0 2px 8px rgba(0,0,0,0.1);"));
}

// Builds the modern newsletter, with a gradient header and two feature cards side by side.
// main_content sits inside a <p> here, so it suits text and inline tags; update_general puts the
// field of the same name in a <div>, which also accepts block markup.
QString newsletter_modern() {
    // The two cards take 50% each, with 8px of padding on the inner side only. That makes a 16px
    // gap between them while their outer edges stay in line with the rest of the text.
    const QString rows = with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:primary}; background: linear-gradient(135deg, {c:primary} 0%, {c:accent} 100%); padding: 56px 40px; text-align: center;">
        <h1 class="header-text" style="margin: 0 0 12px 0; font-size: 34px; line-height: 1.2; color: {c:white};">{{headline}}</h1>
        <p style="margin: 0; font-size: 18px; color: {c:white}; opacity: 0.9;">{{subheadline}}</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 20px 40px;">
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Hi {{first_name}},</p>
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{main_content}}</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0">
            <tr>
                <td width="50%" valign="top" style="padding: 0 8px 0 0;">
                    <div style="background-color: {c:background}; border-radius: 12px; padding: 20px;">
                        <h3 class="text-dark" style="margin: 0 0 8px 0; font-size: 18px; color: {c:accent};">{{feature1_title}}</h3>
                        <p class="text-medium" style="margin: 0; font-size: 15px; line-height: 1.5; color: {c:text_medium};">{{feature1_desc}}</p>
                    </div>
                </td>
                <td width="50%" valign="top" style="padding: 0 0 0 8px;">
                    <div style="background-color: {c:background}; border-radius: 12px; padding: 20px;">
                        <h3 class="text-dark" style="margin: 0 0 8px 0; font-size: 18px; color: {c:accent};">{{feature2_title}}</h3>
                        <p class="text-medium" style="margin: 0; font-size: 15px; line-height: 1.5; color: {c:text_medium};">{{feature2_desc}}</p>
                    </div>
                </td>
            </tr>
        </table>
    </td>
</tr>)HTML"));
    return container(rows + primary_button_row(), 12);
}

// Builds a plain update with header, message, optional button and signature.
QString update_general() {
    // The literal ends with an HTML comment about the optional button, so the button row must come
    // directly after it; anything placed between would become the row the comment tells people to
    // delete.
    const QString rows = with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:primary}; padding: 28px 40px; text-align: center;">
        <h1 class="header-text" style="margin: 0; font-size: 26px; color: {c:white};">{{organization_name}}</h1>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 10px 40px;">
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Dear {{first_name}},</p>
        <div class="text-medium" style="font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{main_content}}</div>
    </td>
</tr>
<!-- Optional call to action: delete this row when the update needs no button -->)HTML"));
    // A separate fragment, so that the button can stand between the message and the signature.
    const QString signature = with_colors(QStringLiteral(R"HTML(
<tr>
    <td class="content-block" style="padding: 10px 40px 30px 40px;">
        <p class="text-dark" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">
            Best regards,<br>
            <strong>{{sender_name}}</strong><br>
            <span class="text-medium" style="color: {c:text_medium};">{{sender_title}}</span>
        </p>
    </td>
</tr>)HTML"));
    return container(rows + primary_button_row() + signature);
}

} // namespace brevlon::builtin_bodies
