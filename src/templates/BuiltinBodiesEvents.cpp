/*
 * Builds the HTML bodies for an event invitation, an event reminder, a donation thank-you and a
 * subscriber welcome. The rows are literals passed through with_colors for their {c:name} marks,
 * and container wraps the finished sequence. The two event builders also join in button markup,
 * whose colours they look up in COLORS themselves, while the other two consist of a single literal
 * with plain text links. Double-brace fields remain for a later step to fill, so renaming one here
 * also means renaming it wherever its value is supplied.
 */
#include "templates/BaseStyles.h"
#include "templates/BuiltinTemplateBodies.h"

namespace brevlon::builtin_bodies {

// Builds the invitation: a gradient header, the greeting, a panel with time, place and dress code,
// extra information, and an accept and decline pair with the reply deadline. The panel entries are
// fixed rows, so an event without a dress code still shows that heading unless the row is removed
// from the markup.
QString event_invitation() {
    // In the details panel the first two rows draw a bottom border as a divider and the last one
    // does not, because the panel's own 1px border already closes it off. A row added at the end
    // therefore needs the divider added to the Dress Code row. The ampersand in the heading is
    // written as &amp; because a bare one is reserved in HTML.
    const QString rows = with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:accent}; background: linear-gradient(135deg, {c:accent} 0%, {c:primary} 100%); padding: 48px 40px; text-align: center;">
        <p style="margin: 0 0 10px 0; font-size: 16px; font-weight: bold; letter-spacing: 2px; text-transform: uppercase; color: {c:white}; opacity: 0.9;">You're Invited</p>
        <h1 class="header-text" style="margin: 0; font-size: 32px; line-height: 1.2; color: {c:white};">{{event_name}}</h1>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 20px 40px;">
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Dear {{first_name}},</p>
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{invitation_message}}</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: {c:background}; border: 1px solid {c:border}; border-radius: 8px;">
            <tr>
                <td style="padding: 20px 24px; border-bottom: 1px solid {c:border};">
                    <p style="margin: 0 0 4px 0; font-size: 13px; font-weight: bold; text-transform: uppercase; color: {c:accent};">Date &amp; Time</p>
                    <p class="text-dark" style="margin: 0; font-size: 16px; color: {c:text_dark};">{{event_date}} at {{event_time}}</p>
                </td>
            </tr>
            <tr>
                <td style="padding: 20px 24px; border-bottom: 1px solid {c:border};">
                    <p style="margin: 0 0 4px 0; font-size: 13px; font-weight: bold; text-transform: uppercase; color: {c:accent};">Location</p>
                    <p class="text-dark" style="margin: 0; font-size: 16px; color: {c:text_dark};">{{event_location}}</p>
                    <p class="text-medium" style="margin: 4px 0 0 0; font-size: 14px; color: {c:text_medium};">{{event_address}}</p>
                </td>
            </tr>
            <tr>
                <td style="padding: 20px 24px;">
                    <p style="margin: 0 0 4px 0; font-size: 13px; font-weight: bold; text-transform: uppercase; color: {c:accent};">Dress Code</p>
                    <p class="text-dark" style="margin: 0; font-size: 16px; color: {c:text_dark};">{{dress_code}}</p>
                </td>
            </tr>
        </table>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 10px 40px;">
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{additional_info}}</p>
    </td>
</tr>)HTML"));
    // This row is assembled from pieces because the two buttons come from helper calls. The first
    // piece opens the outer row and cell, then a centred inner table with its first cell; later
    // pieces close them in reverse, so a tag added to one piece must be closed in the right later
    // one. The inner table keeps the buttons side by side, and 8px of padding on each facing side
    // puts 8 + 8 = 16px between the cells' contents. Only the last piece goes through with_colors,
    // so a {c:name} mark belongs there and not in the earlier pieces.
    const QString rsvp =
        QStringLiteral(
            "\n<tr>\n    <td class=\"content-block\" style=\"padding: 0 40px 10px 40px;\">\n"
            "        <table role=\"presentation\" cellspacing=\"0\" cellpadding=\"0\" border=\"0\" align=\"center\">\n"
            "            <tr>\n                <td style=\"padding: 0 8px;\">") +
        filled_button(COLORS.value(QStringLiteral("secondary")), QStringLiteral("{{rsvp_accept_url}}"),
                      QStringLiteral("Accept")) +
        QStringLiteral("</td>\n                <td style=\"padding: 0 8px;\">") +
        outlined_button(COLORS.value(QStringLiteral("text_medium")), QStringLiteral("{{rsvp_decline_url}}"),
                        QStringLiteral("Decline")) +
        QStringLiteral("</td>\n            </tr>\n        </table>\n") +
        with_colors(QStringLiteral(
            R"HTML(        <p class="text-medium" style="margin: 0; font-size: 14px; text-align: center; color: {c:text_medium};">Please RSVP by {{rsvp_deadline}}</p>
    </td>
</tr>)HTML"));
    // rows ends at </tr> and rsvp starts with a newline and <tr>, so the two join as sibling rows.
    // No further colour pass is needed, as both parts had theirs when they were built.
    return container(rows + rsvp);
}

// Builds the reminder for someone already registered: the event name, a countdown band, the
// details, what to bring, a button and a contact line. The main paragraph is fixed text that says
// the reader is registered, so the template suits only recipients for whom that is true.
QString event_reminder() {
    // The countdown band adds "away!" after time_until_event, so the value must be a bare span: "3
    // days" reads "3 days away!", while "in 3 days" would read wrongly. Nothing here works the
    // span out from event_date, so the two must be supplied in agreement.
    const QString rows = with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:primary}; padding: 32px 40px; text-align: center;">
        <p style="margin: 0 0 8px 0; font-size: 14px; font-weight: bold; letter-spacing: 2px; text-transform: uppercase; color: {c:white}; opacity: 0.9;">Event Reminder</p>
        <h1 class="header-text" style="margin: 0; font-size: 28px; color: {c:white};">{{event_name}}</h1>
    </td>
</tr>
<tr>
    <td style="background-color: {c:secondary}; padding: 14px 40px; text-align: center;">
        <p style="margin: 0; font-size: 18px; font-weight: bold; color: {c:white};">{{time_until_event}} away!</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 20px 40px;">
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Hi {{first_name}},</p>
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">This is a friendly reminder that you're registered for our upcoming event. We're looking forward to seeing you there!</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: {c:background}; border-radius: 8px;">
            <tr>
                <td style="padding: 20px 24px;">
                    <p class="text-dark" style="margin: 0 0 8px 0; font-size: 16px; color: {c:text_dark};"><strong>When:</strong> {{event_date}} at {{event_time}}</p>
                    <p class="text-dark" style="margin: 0 0 4px 0; font-size: 16px; color: {c:text_dark};"><strong>Where:</strong> {{event_location}}</p>
                    <p class="text-medium" style="margin: 0; font-size: 14px; color: {c:text_medium};">{{event_address}}</p>
                </td>
            </tr>
        </table>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 10px 40px;">
        <p class="text-dark" style="margin: 0 0 8px 0; font-size: 16px; font-weight: bold; color: {c:text_dark};">What to Bring:</p>
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{what_to_bring}}</p>
    </td>
</tr>)HTML"));
    // contact_email is used twice, once after mailto: in the link and once as the visible text. It
    // must therefore be a bare address; a form with a display name would end up inside the link
    // target as well.
    const QString contact = with_colors(QStringLiteral(R"HTML(
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px; text-align: center;">
        <p class="text-medium" style="margin: 0; font-size: 14px; color: {c:text_medium};">Questions? Contact us at <a href="mailto:{{contact_email}}" style="color: {c:primary};">{{contact_email}}</a></p>
    </td>
</tr>)HTML"));
    // A filled button in a row of its own, with the link and label left to filled_button since
    // only the colour is passed. The row has 10px of padding below, and with none on top of the
    // contact row those 10px are the gap between the two.
    const QString button =
        QStringLiteral("\n<tr>\n    <td class=\"content-block\" style=\"padding: 0 40px 10px 40px;\">") +
        filled_button(COLORS.value(QStringLiteral("primary"))) + QStringLiteral("\n    </td>\n</tr>");
    // The button was built last but is placed before the contact line; this expression, not the
    // order of the declarations above, decides what the reader sees first.
    return container(rows + button + contact);
}

// Builds the donation thank-you, which also serves as a receipt. The amount and the organization
// name each appear twice, in the opening paragraph and in the receipt panel, under the same field
// name, so one supplied value keeps both places in agreement. Amount, date and transaction ID are
// inserted as text, so currency sign and date format must already be part of the values.
QString thank_you_donation() {
    // There is no helper-made button here, so one literal and one with_colors pass cover the whole
    // body. The three share fields stand alone in their href attributes and must be complete link
    // targets, with any quote or ampersand already escaped for an HTML attribute.
    return container(with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:secondary}; background: linear-gradient(135deg, {c:secondary} 0%, {c:primary} 100%); padding: 48px 40px; text-align: center;">
        <h1 class="header-text" style="margin: 0; font-size: 36px; color: {c:white};">Thank You!</h1>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 20px 40px;">
        <p class="text-dark" style="margin: 0 0 16px 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">Dear {{first_name}},</p>
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">Thank you so much for your generous donation of <strong>{{donation_amount}}</strong> to {{organization_name}}. Your kindness makes our work possible.</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: {c:background}; border: 1px solid {c:border}; border-radius: 8px;">
            <tr>
                <td style="padding: 20px 24px;">
                    <h3 class="text-dark" style="margin: 0 0 12px 0; font-size: 18px; color: {c:text_dark};">Donation Receipt</h3>
                    <p class="text-medium" style="margin: 0 0 6px 0; font-size: 15px; color: {c:text_medium};"><strong>Amount:</strong> {{donation_amount}}</p>
                    <p class="text-medium" style="margin: 0 0 6px 0; font-size: 15px; color: {c:text_medium};"><strong>Date:</strong> {{donation_date}}</p>
                    <p class="text-medium" style="margin: 0 0 12px 0; font-size: 15px; color: {c:text_medium};"><strong>Transaction ID:</strong> {{transaction_id}}</p>
                    <p style="margin: 0; font-size: 13px; line-height: 1.5; color: {c:text_light};">{{organization_name}} is a tax-exempt nonprofit organization (Tax ID: {{ein_number}}). Please keep this receipt for your tax records.</p>
                </td>
            </tr>
        </table>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <p class="text-medium" style="margin: 0 0 20px 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">{{impact_message}}</p>
        <p class="text-dark" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">
            With heartfelt gratitude,<br>
            <strong>{{sender_name}}</strong><br>
            <span class="text-medium" style="color: {c:text_medium};">{{sender_title}}</span>
        </p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 10px 40px; text-align: center;">
        <p class="text-medium" style="margin: 0 0 8px 0; font-size: 14px; color: {c:text_medium};">Share your support:</p>
        <p style="margin: 0; font-size: 14px;">
            <a href="{{share_facebook}}" style="color: {c:primary}; text-decoration: none;">Facebook</a> &nbsp;|&nbsp;
            <a href="{{share_twitter}}" style="color: {c:primary}; text-decoration: none;">Twitter</a> &nbsp;|&nbsp;
            <a href="{{share_linkedin}}" style="color: {c:primary}; text-decoration: none;">LinkedIn</a>
        </p>
    </td>
</tr>)HTML")));
}

// Builds the welcome message for a new subscriber. What to expect is fixed text: the monthly
// newsletter, the event invitations and the impact stories are named in the markup itself, so a
// change in what subscribers receive has to be made here and not through field values.
QString welcome_new_subscriber() {
    // The first two entries under "What to Expect" have 14px of padding below and the last has
    // none, since the surrounding row already adds 20px; a new last entry should follow the same
    // pattern. The three links under "Get Started" differ only in target and text, and the arrows
    // are &rarr; entities, which keeps the source plain ASCII.
    return container(with_colors(QStringLiteral(R"HTML(
<tr>
    <td style="background-color: {c:primary}; padding: 40px; text-align: center;">
        <h1 class="header-text" style="margin: 0 0 10px 0; font-size: 30px; color: {c:white};">Welcome to the Family!</h1>
        <p style="margin: 0; font-size: 18px; color: {c:white}; opacity: 0.9;">Hi {{first_name}}, we're so glad you're here.</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 40px 40px 20px 40px;">
        <p class="text-medium" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_medium};">Thank you for subscribing to updates from {{organization_name}}. You are now part of a community of people who care about making a difference.</p>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <h2 class="text-dark" style="margin: 0 0 16px 0; font-size: 20px; color: {c:text_dark};">What to Expect:</h2>
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0">
            <tr>
                <td style="padding: 0 0 14px 0;">
                    <p class="text-dark" style="margin: 0; font-size: 16px; font-weight: bold; color: {c:text_dark};">Monthly Newsletter</p>
                    <p class="text-medium" style="margin: 4px 0 0 0; font-size: 15px; color: {c:text_medium};">News about our programs and the people they reach.</p>
                </td>
            </tr>
            <tr>
                <td style="padding: 0 0 14px 0;">
                    <p class="text-dark" style="margin: 0; font-size: 16px; font-weight: bold; color: {c:text_dark};">Event Invitations</p>
                    <p class="text-medium" style="margin: 4px 0 0 0; font-size: 15px; color: {c:text_medium};">First word of gatherings, fundraisers and volunteer days.</p>
                </td>
            </tr>
            <tr>
                <td style="padding: 0;">
                    <p class="text-dark" style="margin: 0; font-size: 16px; font-weight: bold; color: {c:text_dark};">Impact Stories</p>
                    <p class="text-medium" style="margin: 4px 0 0 0; font-size: 15px; color: {c:text_medium};">Real stories of the change your support makes possible.</p>
                </td>
            </tr>
        </table>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <table role="presentation" width="100%" cellspacing="0" cellpadding="0" border="0" style="background-color: {c:background}; border-radius: 8px;">
            <tr>
                <td style="padding: 20px 24px;">
                    <h3 class="text-dark" style="margin: 0 0 12px 0; font-size: 18px; color: {c:text_dark};">Get Started:</h3>
                    <p style="margin: 0 0 8px 0; font-size: 16px;"><a href="{{about_link}}" style="color: {c:primary}; text-decoration: none;">Learn about our mission &rarr;</a></p>
                    <p style="margin: 0 0 8px 0; font-size: 16px;"><a href="{{volunteer_link}}" style="color: {c:primary}; text-decoration: none;">Find volunteer opportunities &rarr;</a></p>
                    <p style="margin: 0; font-size: 16px;"><a href="{{donate_link}}" style="color: {c:primary}; text-decoration: none;">Support our work &rarr;</a></p>
                </td>
            </tr>
        </table>
    </td>
</tr>
<tr>
    <td class="content-block" style="padding: 0 40px 20px 40px;">
        <p class="text-dark" style="margin: 0; font-size: 16px; line-height: 1.6; color: {c:text_dark};">
            Welcome aboard!<br>
            <strong>The {{organization_name}} Team</strong>
        </p>
    </td>
</tr>)HTML")));
}

} // namespace brevlon::builtin_bodies
