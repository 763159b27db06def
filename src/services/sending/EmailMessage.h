#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace brevlon {

// Extra mail headers in the order they were given.
using HeaderList = QList<std::pair<QString, QString>>;

// One outgoing message for one recipient; a value that is copied, not shared.
// The constructor checks the required fields and throws std::invalid_argument
// carrying the user-facing text.
class EmailMessage {
  public:
    EmailMessage(const QString& to_email, const QString& subject, const QString& html_content,
                 const QString& from_email, const QString& from_name);

    const QString& to_email() const { return to_email_; }
    const QString& subject() const { return subject_; }
    const QString& html_content() const { return html_content_; }
    const QString& from_email() const { return from_email_; }
    const QString& from_name() const { return from_name_; }

    // Null when not set.
    const QString& to_name() const { return to_name_; }
    void set_to_name(const QString& value) { to_name_ = value; }
    const QString& plain_content() const { return plain_content_; }
    void set_plain_content(const QString& value) { plain_content_ = value; }
    const QString& reply_to() const { return reply_to_; }
    void set_reply_to(const QString& value) { reply_to_ = value; }

    const HeaderList& headers() const { return headers_; }
    // Replaces the value of a header with the same name (names compare
    // without case), else appends it.
    void set_header(const QString& name, const QString& value);
    void set_headers(const HeaderList& headers) { headers_ = headers; }

    // Token name (without braces) to value.
    const QMap<QString, QString>& personalizations() const { return personalizations_; }
    void set_personalizations(const QMap<QString, QString>& values) { personalizations_ = values; }

    // What the provider is asked to track for this message; senders that
    // cannot track ignore it.
    struct Tracking {
        bool opens = false;
        bool clicks = false;
        // The tag the provider replaces by its own unsubscribe link; empty for none.
        QString unsubscribe_tag;
    };
    // Not set: the provider's account settings apply.
    const std::optional<Tracking>& tracking() const { return tracking_; }
    void set_tracking(const Tracking& value) { tracking_ = value; }

    // A copy whose headers are this message's overlaid by the given ones.
    EmailMessage with_headers(const HeaderList& additional) const;

  private:
    QString to_email_;
    QString subject_;
    QString html_content_;
    QString from_email_;
    QString from_name_;
    QString to_name_;
    QString plain_content_;
    QString reply_to_;
    HeaderList headers_;
    QMap<QString, QString> personalizations_;
    std::optional<Tracking> tracking_;
};

} // namespace brevlon
