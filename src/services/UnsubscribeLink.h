#pragma once

#include <QMap>
#include <QString>

namespace brevlon {

// The unsubscribe link chosen for one recipient, and what it puts into the
// message: the three unsubscribe tokens and, for a web link, the headers.
struct UnsubscribeLink {
    enum class Kind {
        WEB_LINK, // personal web link with List-Unsubscribe headers
        PROVIDER, // the provider adds its own unsubscribe footer
        MAILTO,   // "Unsubscribe Request" mail to the organisation
        NONE,
    };

    Kind kind = Kind::NONE;
    // The provider's tag for PROVIDER; empty for NONE.
    QString url;
    // List-Unsubscribe (and for WEB_LINK its one-click Post header); send
    // with send_with_headers when not empty.
    QMap<QString, QString> headers;

    bool has_link() const { return !url.isEmpty(); }
    // Sets unsubscribe_links, and unsubscribe_url and preferences_url when there is a link.
    void apply_to(QMap<QString, QString>& tokens) const;

    static constexpr const char* MAILTO_SUBJECT = "Unsubscribe Request";
    // What the provider's Subscription Tracking replaces by its own
    // unsubscribe link, so that the footer's link still works in that mode.
    static constexpr const char* PROVIDER_TAG = "[unsubscribe_url]";
    // The paragraph with the "Unsubscribe" link. There is no preference
    // page, so no link promises one.
    static QString links_html(const QString& target);
    // The body itself when it already places the unsubscribe link (either
    // URL or links token); else the body with the links block appended,
    // before </body> when there is one.
    static QString with_link_footer(const QString& html_body);
    // mailto link whose body names the subscriber; the mailbox is cleaned of
    // whitespace and control characters.
    static QString mailto_url(const QString& mailbox, const QString& subscriber_email, const QString& subscriber_name);
    // Drops whitespace, control characters and <, >, " so that an address or
    // link can neither break a header line nor leave its angle brackets or
    // an href attribute.
    static QString clean_address(const QString& text);
    // Keeps ASCII letters, digits and "_.-~/"; everything else as %XX of its UTF-8 bytes.
    static QString percent_encode(const QString& text);
};

} // namespace brevlon
