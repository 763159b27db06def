/*
 * Builds the HTML bodies for two announcements and two donation appeals. The builders take no
 * input: literal table rows go through with_colors, which deals with the {c:name} colour marks,
 * further fragments are appended in display order, and container wraps the result. Double-brace
 * fields such as {{first_name}} are not filled here, so their names are a contract with whatever
 * supplies the values. The builders depend on the COLORS palette but not on each other, and can be
 * called in any order.
 */
#include "templates/BaseStyles.h"
#include "templates/BuiltinTemplateBodies.h"

namespace brevlon::builtin_bodies {

namespace {

// Wraps a filled button in a table row of its own. color_key is a palette name such as "danger",
// not a colour value, and as a run-time string it can be misspelled without a compile error. The
// one-argument call leaves the link and label to filled_button.
QString button_row(const QString& color_key) {
    // The preceding fragments end at </tr> without a line break, so the leading newline puts this
    // row on its own line. The colour is looked up directly, so the row needs no with_colors pass.
    return QStringLiteral("\n<tr>\n    <td class=\"content-block\" style=\"padding: 0 40px 20px 40px;\">") +
           filled_button(COLORS.value(color_key)) + QStringLiteral("\n    </td>\n</tr>");
}

} // namespace

// Builds the standard announcement, from the title band through the key points to a button in the
// band's colour. The list has three fixed bullets and no code here drops one, so a message with
// two points still carries the third <li>.
QString announcement_standard() {
    // The raw literal lets the HTML keep its quotes unescaped and ends only at )HTML", so the
    // markup must not contain that sequence. Single braces with c: mark a palette colour, double
    // braces mark a message field; the two forms are not interchangeable.
    const QString rows = with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:primary}; padding: 20px 40px; text-align: center;">
        <p style="margin: 0; font-size: 14px; font-weight: bold; letter-spacing: 2px; text-transform: uppercase; color: {c:white};">Announcement</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 20px 40px;">
        <h1 class="header-text text-dark" style="margin: 0 0 20px 0; font-size: 28px; line-height: 1.3; color: {c:text_dark};">{{announcement_title}}</h1>
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Dear {{first_name}},</p>
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{announcement_body}}</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: {c:background}; border-radius: 6px;">
            <tr>
                <td style="padding: 20px 24px;">
                    <h3 class="text-dark" style="margin: 0 0 12px 0; font-size: 18px; color: {c:text_dark};">Key Information:</h3>
                    <ul class="text-medium" style="margin: 0; padding-left: 20px; font-size: 16px; line-height: 1.8; color: {c:text_medium};">
                        <li>{{key_point_1}}</li>
                        <li>{{key_point_2}}</li>
                        <li>{{key_point_3}}</li>
                    </ul>
                </td>
            </tr>
        </table>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 10px 40px;">
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{closing_paragraph}}</p>
    </td>
</tr>)HTML"));
    // The closing row has 10px of bottom padding and the button row none on top, so those 10px
    // separate the two.
    return container(rows + button_row(QStringLiteral("primary")));
}

// Builds the urgent notice, with danger colouring the band, heading, action panel edge, button and
// outer border. The panel background #fef2f2 is written out, so it does not follow a palette
// change. The deadline is plain text that nothing here parses or compares.
QString announcement_urgent() {
    // The warning signs in the band are non-ASCII characters, so this source must be saved and
    // compiled as UTF-8 or they would come out as other characters.
    const QString rows = with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:danger}; padding: 20px 40px; text-align: center;">
        <p style="margin: 0; font-size: 20px; font-weight: bold; color: {c:white};">⚠️ Urgent Notice ⚠️</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 20px 40px;">
        <h1 class="header-text" style="margin: 0 0 20px 0; font-size: 28px; line-height: 1.3; color: {c:danger};">{{alert_title}}</h1>
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Dear {{first_name}},</p>
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{alert_message}}</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: #fef2f2; border-left: 4px solid {c:danger}; border-radius: 4px;">
            <tr>
                <td style="padding: 20px 24px;">
                    <p style="margin: 0 0 8px 0; font-size: 16px; font-weight: bold; color: {c:danger};">Action Required:</p>
                    <p style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">{{action_required}}</p>
                </td>
            </tr>
        </table>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px; text-align: center;">
        <p class="text-dark" style="margin: 0; font-size: 18px; font-weight: bold; color: {c:text_dark};">Deadline: {{deadline}}</p>
    </td>
</tr>)HTML"));
    // The border goes to container as an argument, outside the markup given to with_colors, so its
    // colour is filled in through arg: a palette value of #cc0000 would give "border: 2px solid
    // #cc0000;". As it is the third positional argument, the 8 has to be written out before it.
    return container(rows + button_row(QStringLiteral("danger")), 8,
                     QStringLiteral("border: 2px solid %1;").arg(COLORS.value(QStringLiteral("danger"))));
}

// Builds the donation appeal. It uses its own links in place of button_row because each amount
// needs a separate target. The label $25 belongs to donate_link_25, and likewise for 50 and 100,
// so changing an amount means changing label, field name and the supplier of that field.
QString appeal_donation_request() {
    // The header sets a solid background before the gradient: a mail client that does not know
    // linear-gradient ignores that declaration and keeps the solid colour behind the white text.
    // The three figure cells take 33%, 34% and 33%, which adds up to 100%, so a fourth figure
    // means new widths for all of them.
    const QString head = with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:secondary}; background: linear-gradient(135deg, {c:secondary} 0%, {c:primary} 100%); padding: 48px 40px; text-align: center;">
        <h1 class="header-text" style="margin: 0 0 12px 0; font-size: 30px; line-height: 1.2; color: {c:white};">{{appeal_headline}}</h1>
        <p style="margin: 0; font-size: 18px; color: {c:white}; opacity: 0.9;">{{appeal_subheadline}}</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 20px 40px;">
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Dear {{first_name}},</p>
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{story_paragraph}}</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <h2 class="text-dark" style="margin: 0 0 16px 0; font-size: 22px; text-align: center; color: {c:text_dark};">Your Impact</h2>
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: {c:background}; border-radius: 8px;">
            <tr>
                <td width="33%" align="center" style="padding: 20px 8px;">
                    <p style="margin: 0; font-size: 30px; font-weight: bold; color: {c:primary};">{{stat1_number}}</p>
                    <p class="text-medium" style="margin: 4px 0 0 0; font-size: 14px; color: {c:text_medium};">{{stat1_label}}</p>
                </td>
                <td width="34%" align="center" style="padding: 20px 8px;">
                    <p style="margin: 0; font-size: 30px; font-weight: bold; color: {c:secondary};">{{stat2_number}}</p>
                    <p class="text-medium" style="margin: 4px 0 0 0; font-size: 14px; color: {c:text_medium};">{{stat2_label}}</p>
                </td>
                <td width="33%" align="center" style="padding: 20px 8px;">
                    <p style="margin: 0; font-size: 30px; font-weight: bold; color: {c:accent};">{{stat3_number}}</p>
                    <p class="text-medium" style="margin: 4px 0 0 0; font-size: 14px; color: {c:text_medium};">{{stat3_label}}</p>
                </td>
            </tr>
        </table>
    </td>
</tr>)HTML"));
    // Three suggested amounts as filled links, the free amount outlined.
    const QString amounts = with_colors(QStringLiteral(R"HTML(
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px; text-align: center;">
        <h2 class="text-dark" style="margin: 0 0 16px 0; font-size: 22px; color: {c:text_dark};">Choose Your Impact Level</h2>
        <table role="presentation" cellspacing="0" cellpadding="0" border="0" align="center">
            <tr>
                <td style="padding: 4px;"><a href="{{donate_link_25}}" style="display: inline-block; padding: 12px 22px; background-color: {c:secondary}; color: {c:white}; font-size: 16px; font-weight: bold; text-decoration: none; border-radius: 6px;">$25</a></td>
                <td style="padding: 4px;"><a href="{{donate_link_50}}" style="display: inline-block; padding: 12px 22px; background-color: {c:secondary}; color: {c:white}; font-size: 16px; font-weight: bold; text-decoration: none; border-radius: 6px;">$50</a></td>
                <td style="padding: 4px;"><a href="{{donate_link_100}}" style="display: inline-block; padding: 12px 22px; background-color: {c:secondary}; color: {c:white}; font-size: 16px; font-weight: bold; text-decoration: none; border-radius: 6px;">$100</a></td>
                <td style="padding: 4px;"><a href="{{donate_link_other}}" style="display: inline-block; padding: 10px 20px; border: 2px solid {c:secondary}; color: {c:secondary}; font-size: 16px; font-weight: bold; text-decoration: none; border-radius: 6px;">Other</a></td>
            </tr>
        </table>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 30px 40px;">
        <p class="text-medium" style="margin: 0 0 20px 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{closing_message}}</p>
        <p class="text-dark" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">
            With gratitude,<br>
            <strong>{{sender_name}}</strong><br>
            <span class="text-medium" style="color: {c:text_medium};">{{sender_title}}</span>
        </p>
    </td>
</tr>)HTML"));
    // In the amounts row, the outlined "Other" link has 10px 20px padding plus a 2px border, which
    // matches the 12px 22px padding of the filled links. Change both together or the boxes no
    // longer line up.
    return container(head + amounts);
}

// Builds the year-end appeal. The days remaining and the year are inserted as supplied; nothing
// here reads a clock, so the values must already fit the day the message is read.
QString appeal_year_end() {
    // The progress bar is a div whose width is progress_percent followed by a literal percent
    // sign, so the value must be a bare number: 65 gives "width: 65%", while "65%" would give an
    // invalid "65%%". Above 100 the bar would be wider than its track. Amount raised, goal and
    // percentage are separate fields that nothing here reconciles; 6,500 of 10,000 has to arrive
    // with 65.
    const QString rows = with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:primary}; padding: 36px 40px; text-align: center;">
        <p style="margin: 0 0 8px 0; font-size: 14px; font-weight: bold; letter-spacing: 2px; text-transform: uppercase; color: {c:white}; opacity: 0.9;">Year-End Giving</p>
        <h1 class="header-text" style="margin: 0; font-size: 30px; color: {c:white};">Make Your Gift Count</h1>
    </td>
</tr>
<tr>
    <td style="background-color: {c:warning}; padding: 14px 40px; text-align: center;">
        <p style="margin: 0; font-size: 16px; font-weight: bold; color: {c:white};">Only {{days_remaining}} days left to make your {{year}} tax-deductible gift!</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 20px 40px;">
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Dear {{first_name}},</p>
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{year_end_message}}</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <p class="text-dark" style="margin: 0 0 8px 0; font-size: 16px; font-weight: bold; color: {c:text_dark};">Campaign Progress:</p>
        <p class="text-medium" style="margin: 0 0 10px 0; font-size: 15px; color: {c:text_medium};"><strong>{{amount_raised}}</strong> raised of {{goal_amount}} goal</p>
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: {c:border}; border-radius: 10px;">
            <tr>
                <td style="padding: 0;">
                    <div style="width: {{progress_percent}}%; height: 20px; background-color: {c:secondary}; background: linear-gradient(90deg, {c:secondary} 0%, {c:primary} 100%); border-radius: 10px;"></div>
                </td>
            </tr>
        </table>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 10px 40px;">
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{impact_message}}</p>
    </td>
</tr>)HTML"));
    // Held apart from the other rows because the button goes between them. The wording on tax
    // status is fixed; only the organization name and tax ID vary.
    const QString tax = with_colors(QStringLiteral(R"HTML(
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: {c:background}; border-radius: 6px;">
            <tr>
                <td style="padding: 16px 20px;">
                    <p class="text-dark" style="margin: 0 0 6px 0; font-size: 14px; font-weight: bold; color: {c:text_dark};">Tax Information:</p>
                    <p class="text-medium" style="margin: 0; font-size: 13px; line-height: 1.5; color: {c:text_medium};">{{organization_name}} is a tax-exempt nonprofit organization (Tax ID: {{ein_number}}). Your gift is tax-deductible to the extent allowed by law.</p>
                </td>
            </tr>
        </table>
    </td>
</tr>)HTML"));
    // Concatenation order is reading order: the appeal, the button, then the tax note as the last
    // row.
    return container(rows + button_row(QStringLiteral("secondary")) + tax);
}

} // namespace brevlon::builtin_bodies
