#pragma once

#include "services/UnsubscribeLink.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

namespace brevlon {

// The token map filled in per recipient at send time. build() gives plain
// text (only the organisation address may hold line breaks); for_html() and
// for_text() give what each part of a message may carry.
class SendTimeTokens {
  public:
    // The names the system fills in by itself; the editor offers no input for them.
    static inline const QStringList SYSTEM_TOKENS{QStringLiteral("first_name"),
                                                  QStringLiteral("last_name"),
                                                  QStringLiteral("name"),
                                                  QStringLiteral("email"),
                                                  QStringLiteral("year"),
                                                  QStringLiteral("month"),
                                                  QStringLiteral("day"),
                                                  QStringLiteral("organization_name"),
                                                  QStringLiteral("organization_address"),
                                                  QStringLiteral("unsubscribe_url"),
                                                  QStringLiteral("preferences_url"),
                                                  QStringLiteral("unsubscribe_links")};

    // local_now: the local clock, read once per message.
    static QMap<QString, QString> build(const QString& subscriber_name, const QString& subscriber_email,
                                        const QString& organization_name, const QString& organization_address,
                                        const UnsubscribeLink& link,
                                        const QDateTime& local_now = QDateTime::currentDateTime());

    // Values for the HTML part: subscriber and organisation values escaped as
    // text (safe inside a quoted attribute too), line breaks as <br>; the
    // unsubscribe link values are the system's own and go in as they are.
    static QMap<QString, QString> for_html(const QMap<QString, QString>& tokens);
    // Values for the text part, or for a subject line when `single_line`;
    // the unsubscribe links block as text.
    static QMap<QString, QString> for_text(const QMap<QString, QString>& tokens, bool single_line);

    // First whitespace-separated word, or empty text.
    static QString first_name_of(const QString& name);
    // Remaining words joined by single spaces, or empty text.
    static QString last_name_of(const QString& name);
    static QString english_month_name(int month);
};

} // namespace brevlon
