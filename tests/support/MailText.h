#pragma once

#include <QByteArray>
#include <QString>

namespace brevlon::test {

// Reading back the messages the SMTP sender composed (multipart/alternative,
// base64 parts, encoded-word subject), as the local peer spooled them.
class MailText {
  public:
    // The decoded text/html part; empty when there is none.
    static QString html_part(const QByteArray& raw);
    // The decoded text/plain part; empty when there is none.
    static QString plain_part(const QByteArray& raw);
    // A header of the message itself as it stands (unfolded, not decoded);
    // null when missing.
    static QString header(const QByteArray& raw, const QByteArray& name);
    // The decoded Subject header.
    static QString subject(const QByteArray& raw);
};

} // namespace brevlon::test
