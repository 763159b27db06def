/*
 * Turns a message and its finished texts into the bytes of one MIME mail. compose() builds the
 * header field by field with VMime, adds the body parts and generates the text. Custom headers
 * take one of two ways: long or non-ASCII values become library fields, while short ASCII ones are
 * collected as raw lines and spliced into the generated header at the end. Unusable custom headers
 * and reply-to addresses are logged and left out, so they do not stop the mail.
 */
#include "services/smtp/MimeComposer.h"

#include "services/HeaderText.h"
#include "utils/EmailAddressRule.h"
#include "utils/Logger.h"

#include <QUuid>

#include <vmime/contentTypeField.hpp>
#include <vmime/vmime.hpp>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.smtp.mime_composer"));

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Room for the name within the 998 characters a line may have.
constexpr qsizetype MAX_PLAIN_FIELD = 900;

bool is_plain_ascii(const QString& text) {
    // Accepts 0x20 to 0x7E only, so a tab, a line break or an accented letter makes the answer
    // false, while an empty text passes.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

vmime::charset utf8_charset() {
    return vmime::charset("utf-8");
}

// One word for the whole value: the library's own word splitting puts the
// spaces between encoded words, where readers drop them.
vmime::text header_text(const QString& value) {
    vmime::text text;
    text.appendWord(vmime::make_shared<vmime::word>(utf8(HeaderText::single_line(value)), utf8_charset()));
    return text;
}

vmime::shared_ptr<vmime::mailbox> mailbox(const QString& name, const QString& address) {
    const vmime::emailAddress email(utf8(address));
    // Without a name the mailbox is made from the address alone, so no empty display name is
    // written.
    if (name.isEmpty())
        return vmime::make_shared<vmime::mailbox>(email);
    return vmime::make_shared<vmime::mailbox>(header_text(name), email);
}

vmime::shared_ptr<vmime::bodyPart> text_part(const char* subtype, const QString& body) {
    auto part = vmime::make_shared<vmime::bodyPart>();
    auto header = part->getHeader();
    // The charset can be set only on the concrete content type field, hence the cast from the
    // general field type.
    auto type = vmime::dynamicCast<vmime::contentTypeField>(header->ContentType());
    type->setValue(vmime::mediaType(vmime::mediaTypes::TEXT, subtype));
    type->setCharset(utf8_charset());
    header->ContentTransferEncoding()->setValue(vmime::encoding(vmime::encodingTypes::BASE64));
    // The body is handed over as raw UTF-8; the library applies the base64 named in the part's
    // header when the message is generated.
    part->getBody()->setContents(vmime::make_shared<vmime::stringContentHandler>(utf8(body)));
    return part;
}

} // namespace

std::string MimeComposer::compose(const EmailMessage& message, const MimeContent& content) {
    auto factory = vmime::headerFieldFactory::getInstance();
    auto mime = vmime::make_shared<vmime::message>();
    auto header = mime->getHeader();

    // A boundary of our own: the library's generator shares unguarded state
    // between threads.
    const std::string boundary = "=_brevlon_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    auto type = vmime::dynamicCast<vmime::contentTypeField>(factory->create(vmime::fields::CONTENT_TYPE));
    type->setValue(vmime::mediaType(vmime::mediaTypes::MULTIPART, vmime::mediaTypes::MULTIPART_ALTERNATIVE));
    // The 10-character prefix and 32 hex digits make 42 characters, within the 70 that MIME
    // allows. The underscore is not in the base64 alphabet, so no encoded line of a part can be
    // taken for the boundary.
    type->setBoundary(boundary);
    header->appendField(type);
    header->appendField(factory->create("MIME-Version", "1.0"));

    if (content.date.isValid()) {
        const QDateTime utc = content.date.toUTC();
        const QDate day = utc.date();
        const QTime time = utc.time();
        auto date = factory->create(vmime::fields::DATE);
        // The clock fields must come from the UTC value because the zone is fixed to GMT: 14:30 at
        // +02:00 is written as 12:30 with a zero offset.
        date->setValue(vmime::datetime(day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second(),
                                       vmime::datetime::GMT));
        header->appendField(date);
    }
    if (!content.message_id.isEmpty()) {
        const QString address = message.from_email();
        // Takes what follows the last '@': with the sign at index 4 the domain starts at index 5.
        // Without one, lastIndexOf gives -1 and the whole address is used.
        const QString domain = address.mid(address.lastIndexOf(QLatin1Char('@')) + 1);
        auto id = factory->create(vmime::fields::MESSAGE_ID);
        id->setValue(vmime::messageId(utf8(content.message_id), utf8(domain)));
        header->appendField(id);
    }

    auto subject = factory->create(vmime::fields::SUBJECT);
    subject->setValue(header_text(content.subject));
    header->appendField(subject);

    auto from = factory->create(vmime::fields::FROM);
    from->setValue(mailbox(message.from_name(), message.from_email()));
    header->appendField(from);

    auto recipients = vmime::make_shared<vmime::addressList>();
    recipients->appendAddress(mailbox(message.to_name(), message.to_email()));
    auto to = factory->create(vmime::fields::TO);
    to->setValue(recipients);
    header->appendField(to);

    if (!message.reply_to().isEmpty()) {
        // Reply-To is optional, so an address that fails the rule costs only this field and the
        // mail is still composed.
        if (EmailAddressRule::matches(message.reply_to())) {
            auto reply_to = factory->create(vmime::fields::REPLY_TO);
            reply_to->setValue(mailbox(QString(), message.reply_to()));
            header->appendField(reply_to);
        } else {
            logger.warning(QStringLiteral("Ignoring invalid reply-to address: %1")
                               .arg(HeaderText::single_line(message.reply_to())));
        }
    }

    // ASCII values go out as written: encoded words would garble structured
    // values such as List-Unsubscribe's <mailto:...> once they are long.
    std::string plain_fields;
    for (const auto& [name, value] : message.headers()) {
        if (!HeaderText::is_valid_name(name) || HeaderText::is_reserved_name(name)) {
            logger.warning(QStringLiteral("Ignoring header with unusable name: %1").arg(HeaderText::single_line(name)));
            continue;
        }
        const QString line = HeaderText::single_line(value);
        // A value of 899 characters still goes out raw and leaves 97 for the name after ": " in a
        // 998-character line; one of 900 is encoded, which lets the library fold it.
        if (is_plain_ascii(line) && line.size() < MAX_PLAIN_FIELD) {
            plain_fields += utf8(name) + ": " + utf8(line) + "\r\n";
            continue;
        }
        try {
            auto field = factory->create(utf8(name));
            field->setValue(header_text(value));
            header->appendField(field);
        } catch (const vmime::exception& e) {
            // A field the library types strictly (a date, an address list) given as text.
            logger.warning(QStringLiteral("Ignoring header %1: %2").arg(name, QString::fromUtf8(e.what())));
        }
    }

    // In multipart/alternative the last part a reader can show is the preferred one, so the plain
    // text has to come before the HTML.
    if (!content.plain.isEmpty())
        mime->getBody()->appendPart(text_part(vmime::mediaTypes::TEXT_PLAIN, content.plain));
    mime->getBody()->appendPart(text_part(vmime::mediaTypes::TEXT_HTML, content.html));
    std::string out = mime->generate();
    const size_t head_end = out.find("\r\n\r\n");
    // The first blank line ends the top header. Skipping two characters keeps the line break of
    // the last field in front of the insertion: found at 400, the raw lines go in at 402, and the
    // remaining break still forms the blank line.
    if (!plain_fields.empty() && head_end != std::string::npos)
        out.insert(head_end + 2, plain_fields);
    return out;
}

} // namespace brevlon
