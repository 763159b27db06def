#pragma once

#include <QString>

namespace brevlon::builtin_bodies {

// Content of each built-in template (the container with its section rows and
// the footer), before wrap_template. Colours come from COLORS.
QString blank_custom_html();
QString blank_minimal();
QString newsletter_classic();
QString newsletter_modern();
QString update_general();
QString announcement_standard();
QString announcement_urgent();
QString appeal_donation_request();
QString appeal_year_end();
QString event_invitation();
QString event_reminder();
QString thank_you_donation();
QString welcome_new_subscriber();

} // namespace brevlon::builtin_bodies
