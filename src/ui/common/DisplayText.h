#pragma once

#include <QString>

namespace brevlon::display_text {

// Words capitalised the way titles are: a letter is upper case when it does
// not follow another letter, lower case otherwise ("key_point_1" with
// underscores made spaces gives "Key Point 1").
QString title_case(const QString& text);
// Underscores as spaces, then title case: "thank_you" -> "Thank You".
QString token_title(const QString& name);
// Text longer than `limit` is cut to `keep` characters followed by "...".
QString shortened(const QString& text, int limit, int keep);

} // namespace brevlon::display_text
