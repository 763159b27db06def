#pragma once

#include "services/sending/EmailMessage.h"

#include <QDateTime>

#include <string>

namespace brevlon {

// The texts of one message after token replacement.
struct MimeContent {
    QString subject;
    QString html;
    QString plain; // empty: no text/plain part
    // The left part of the Message-ID (the sender's domain is the right);
    // empty: no Message-ID.
    QString message_id;
    QDateTime date; // null: no Date
};

// Builds the multipart/alternative message that goes on the wire: UTF-8
// parts in base64, non-ASCII header text as RFC 2047 encoded words. Header
// values are kept to one line each.
class MimeComposer {
  public:
    // Throws std::exception when the library refuses a value.
    static std::string compose(const EmailMessage& message, const MimeContent& content);
};

} // namespace brevlon
