/*
 * Turns the raw bytes of a mail into the few decoded fields that a scan needs. The nesting depth
 * is checked first, then the mail library parses the whole message, and the helpers pick sender,
 * date and text out of its tree. Failures end up in the error field rather than as exceptions, and
 * a single undecodable part is skipped without losing the rest. Text decoding is lenient: bytes
 * that make no sense in the stated character set are dropped so that addresses around them can
 * still be found.
 */
#include "services/imap/UnsubscribeMessage.h"

#include "services/imap/MimeNesting.h"
#include "services/imap/UnsubscribeAddresses.h"
#include "services/import_export/TextCharset.h"
#include "services/smtp/MailLibraries.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include <vmime/contentTypeField.hpp>
#include <vmime/vmime.hpp>

namespace brevlon {

namespace {

QString from_std(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString decode_body(const vmime::shared_ptr<const vmime::body>& body, const QString& charset) {
    std::string bytes;
    vmime::utility::outputStreamStringAdapter out(bytes);
    body->getContents()->extract(out); // undoes the transfer encoding
    return UnsubscribeMessage::decode_lossy(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), charset);
}

// Writing an address out converts its words from their charsets, and the
// mail library leaks a converter when it cannot open one of them; a word in
// a charset nobody knows makes no valid address anyway.
bool convertible(const vmime::word& word) {
    return QStringDecoder(word.getCharset().getName().c_str()).isValid();
}

// Plain ASCII in a charset that writes it as is: the address needs no
// conversion (the library's own writing out converts each word, which costs
// more than the rest of reading a small mail).
bool plain_word(const vmime::word& word) {
    // Limited to the two charsets in which these bytes mean the same characters; the range 0x21 to
    // 0x7e also shuts out spaces and control characters. An empty word passes, but the caller's
    // address check then rejects the result.
    const QByteArray charset = QByteArray::fromStdString(word.getCharset().getName()).toLower();
    if (charset != "us-ascii" && charset != "utf-8")
        return false;
    for (const char c : word.getBuffer())
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e)
            return false;
    return true;
}

QString sender_address(const vmime::emailAddress& email) {
    if (plain_word(email.getLocalName()) && plain_word(email.getDomainName())) {
        const QString address =
            from_std(email.getLocalName().getBuffer() + "@" + email.getDomainName().getBuffer()).toLower();
        if (UnsubscribeAddresses::is_address(address))
            return address;
    }
    if (!convertible(email.getLocalName()) || !convertible(email.getDomainName()))
        return QString();
    const QString address = from_std(email.toString()).trimmed().toLower();
    return UnsubscribeAddresses::is_address(address) ? address : QString();
}

// A header without a usable Content-Type counts as text/plain, the default that MIME prescribes.
vmime::mediaType media_type_of(const vmime::shared_ptr<const vmime::header>& header) {
    if (auto field = header->findField(vmime::fields::CONTENT_TYPE))
        if (auto type = field->getValue<vmime::mediaType>())
            return *type;
    return vmime::mediaType(vmime::mediaTypes::TEXT, vmime::mediaTypes::TEXT_PLAIN);
}

QString charset_of(const vmime::shared_ptr<const vmime::header>& header) {
    auto field = vmime::dynamicCast<const vmime::contentTypeField>(header->findField(vmime::fields::CONTENT_TYPE));
    if (field && field->hasParameter("charset"))
        return from_std(field->getCharset().getName());
    // UTF-8 also covers plain ASCII, so a part that names no charset loses nothing by this choice.
    return QStringLiteral("utf-8");
}

// Walks the part tree depth first, so texts come out in the order of the mail. The recursion is
// bounded only because parse checks the nesting before it calls this.
void collect_text(const vmime::shared_ptr<const vmime::bodyPart>& part, bool top, QStringList& texts) {
    const vmime::mediaType type = media_type_of(part->getHeader());
    const auto body = part->getBody();
    if (type.getType() == vmime::mediaTypes::MULTIPART) {
        for (size_t i = 0; i < body->getPartCount(); ++i)
            collect_text(body->getPartAt(i), false, texts);
        return;
    }
    const bool plain = type.getType() == vmime::mediaTypes::TEXT && type.getSubType() == vmime::mediaTypes::TEXT_PLAIN;
    // Below the top level only text/plain counts, which leaves out HTML alternatives and binary
    // attachments. A mail that is not multipart is read whatever its type, since an HTML-only
    // request has no other text to offer.
    if (!top && !plain)
        return;
    try {
        texts << decode_body(body, charset_of(part->getHeader()));
    } catch (const vmime::exception&) {
        // A part that cannot be decoded is passed over.
    }
}

std::optional<QDateTime> date_of(const vmime::shared_ptr<const vmime::header>& header) {
    auto field = header->findField(vmime::fields::DATE);
    if (!field)
        return std::nullopt;
    auto value = field->getValue<vmime::datetime>();
    // A year before 1971 counts as no date, so such a mail is not placed in time at all.
    if (!value || value->getYear() < 1971)
        return std::nullopt;
    // The library gives the zone in minutes and QTimeZone takes seconds: +0200 is 120, hence 7200,
    // and 14:00 becomes 12:00 UTC. An impossible date such as 31 February makes the value invalid
    // and is dropped below.
    const QDateTime local(QDate(value->getYear(), value->getMonth(), value->getDay()),
                          QTime(value->getHour(), value->getMinute(), value->getSecond()),
                          QTimeZone(value->getZone() * 60));
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}

} // namespace

QString UnsubscribeMessage::decode_lossy(const QByteArray& bytes, const QString& charset) {
    QString name = TextCharset::normalise_name(charset);
    // ASCII is a subset of UTF-8, so reading it as UTF-8 changes nothing for correct mail and
    // rescues UTF-8 text sent under the wrong label.
    if (name == QLatin1String("us-ascii"))
        name = QStringLiteral("utf-8");
    QString text;
    if (name == QLatin1String("iso-8859-1") || name == QLatin1String("windows-1252") ||
        name == QLatin1String("iso-8859-15")) {
        text = *TextCharset::decode_as(bytes, name);
    } else {
        QStringDecoder decoder(name.toLatin1().constData());
        text = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
    }
    // The decoder marks each undecodable sequence with U+FFFD. Taking the marks out turns "ab", a
    // stray 0xFF byte and "c" into "abc".
    text.remove(QChar::ReplacementCharacter);
    return text;
}

bool UnsubscribeMessage::is_request_subject(const QString& subject) {
    static const QRegularExpression one_click(QStringLiteral("^\\s*((re|fwd?|aw|wg)\\s*:\\s*)*unsubscribe\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return subject.contains(QLatin1String("unsubscribe request"), Qt::CaseInsensitive) ||
           one_click.match(subject).hasMatch();
}

UnsubscribeMessage UnsubscribeMessage::parse(const QByteArray& raw, int max_nesting) {
    UnsubscribeMessage message;
    // This must come before the library sees the bytes, as both its parser and collect_text
    // recurse once per level. A rejected mail carries nothing but the error.
    if (MimeNesting::depth(raw, max_nesting) > max_nesting) {
        message.error = QStringLiteral("nested more than %1 levels deep").arg(max_nesting);
        return message;
    }
    try {
        MailLibraries::initialize();
        auto parsed = vmime::make_shared<vmime::message>();
        parsed->parse(std::string(raw.constData(), static_cast<size_t>(raw.size())));
        const auto header = parsed->getHeader();
        if (auto from = header->findField(vmime::fields::FROM)) {
            if (auto mailbox = from->getValue<vmime::mailbox>())
                message.from_address = sender_address(mailbox->getEmail());
        }
        if (auto subject = header->findField(vmime::fields::SUBJECT))
            if (auto text = subject->getValue<vmime::text>())
                message.subject = from_std(text->getConvertedText(vmime::charsets::UTF_8));
        // The brackets are put around the bare identifier here, and a mail without the header
        // keeps an empty string instead of "<>".
        if (auto id = header->findField(vmime::fields::MESSAGE_ID))
            if (auto value = id->getValue<vmime::messageId>())
                message.message_id = QStringLiteral("<%1>").arg(from_std(value->getId()));
        message.date = date_of(header);
        QStringList texts;
        // The message itself is the top part, which is what lets a single-part mail of any type
        // through.
        collect_text(parsed, true, texts);
        message.text = texts.join(QLatin1Char('\n'));
    } catch (const std::exception& e) {
        // Fields filled before the failure keep their values, so a caller has to look at error to
        // know whether the mail was read completely.
        message.error = QStringLiteral("cannot be read: %1").arg(QString::fromUtf8(e.what()));
    }
    return message;
}

} // namespace brevlon
