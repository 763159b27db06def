#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <optional>

namespace brevlon {

// What a scan reads from one mail: the sender's address (from the From
// header's address, never its display name), the request's date and
// Message-ID, and the decoded text in which addresses are looked for.
struct UnsubscribeMessage {
    QString from_address; // lower-cased; empty when the header holds no valid address
    QString subject;      // decoded
    std::optional<QDateTime> date;
    QString message_id; // "<...>" or empty
    QString text;       // text/plain parts (any part of a single-part mail), decoded
    QString error;      // set when the message is not read (too deep, unparsable)

    // Parses raw RFC 822 bytes; never throws.
    static UnsubscribeMessage parse(const QByteArray& raw, int max_nesting);
    // The request subject of the mailto link, or the one-click header's "Unsubscribe".
    static bool is_request_subject(const QString& subject);
    // Bytes in a named character set with what cannot be decoded dropped;
    // an unknown set is read as UTF-8.
    static QString decode_lossy(const QByteArray& bytes, const QString& charset);
};

} // namespace brevlon
