#pragma once

#include "services/UnsubscribeHeaders.h"

#include <QMap>
#include <QString>

namespace brevlon {

class UnsubscribeToken;

// Turns an unsubscribe token into the List-Unsubscribe headers. Holds only the
// base address of the unsubscribe pages and an optional mailbox; both are
// cleaned of line breaks and other control characters so that they can never
// add or split a header line.
class UnsubscribeHeaderService {
  public:
    static constexpr const char* ONE_CLICK = "List-Unsubscribe=One-Click";

    explicit UnsubscribeHeaderService(const QString& base_url, const QString& unsubscribe_email = QString());

    // Without trailing slashes.
    const QString& base_url() const { return base_url_; }
    // Empty when there is no unsubscribe mailbox.
    const QString& unsubscribe_email() const { return unsubscribe_email_; }

    // base_url + "/unsubscribe/" + token.
    QString unsubscribe_url(const QString& token) const;
    // token: the token text of an unsubscribe token record.
    UnsubscribeHeaders generate_headers(const QString& token) const;
    QMap<QString, QString> generate_headers_dict(const QString& token) const {
        return generate_headers(token).to_dict();
    }
    UnsubscribeHeaders generate_headers(const UnsubscribeToken& token) const;
    QMap<QString, QString> generate_headers_dict(const UnsubscribeToken& token) const;

  private:
    QString base_url_;
    QString unsubscribe_email_;
};

UnsubscribeHeaderService create_unsubscribe_header_service(const QString& base_url,
                                                           const QString& unsubscribe_email = QString());

} // namespace brevlon
