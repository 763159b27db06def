#include "services/imap/UnsubscribeScanner.h"

#include "services/imap/ImapClient.h"
#include "services/imap/ImapErrorText.h"
#include "services/imap/UnsubscribeAddresses.h"
#include "utils/Logger.h"

#include <vmime/net/fetchAttributes.hpp>
#include <vmime/net/messageSet.hpp>
#include <vmime/utility/outputStreamByteArrayAdapter.hpp>
#include <vmime/vmime.hpp>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.imap.unsubscribe_scanner"));

using Outcome = UnsubscribeScanResult::Outcome;

// Mails of both request forms hold "Unsubscribe" in their subject; the
// exact form is checked on each mail's decoded subject.
const std::vector<std::string> SEARCH_KEYS{"SUBJECT", "\"Unsubscribe\""};

QString header_text(const vmime::shared_ptr<const vmime::header>& header, const char* name) {
    auto field = header->findField(name);
    if (!field)
        return QString();
    if (auto text = field->getValue<vmime::text>())
        return QString::fromStdString(text->getConvertedText(vmime::charsets::UTF_8));
    if (auto mailbox = field->getValue<vmime::mailbox>())
        return QString::fromStdString(mailbox->getEmail().toString()).toLower();
    return QString();
}

bool later(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    return a && (!b || *a > *b);
}

} // namespace

QString UnsubscribeScanResult::status_text() const {
    switch (outcome) {
    case Outcome::FOUND:
        return QStringLiteral("Found %1 email(s) in %2 message(s)").arg(findings.size()).arg(message_count);
    case Outcome::NO_MESSAGES:
        return QStringLiteral("No unsubscribe requests found");
    case Outcome::NO_ADDRESSES:
        return QStringLiteral("Found %1 messages but no emails extracted").arg(message_count);
    case Outcome::SEARCH_FAILED:
        return QStringLiteral("Search failed");
    case Outcome::IMAP_ERROR:
        return QStringLiteral("IMAP error: ") + error;
    case Outcome::ERROR:
        return QStringLiteral("Error: ") + error;
    case Outcome::CANCELLED:
        return QStringLiteral("Scan cancelled");
    }
    return QString();
}

void UnsubscribeScanner::add_message(UnsubscribeScanResult& result, const UnsubscribeMessage& message,
                                     const UnsubscribeScanRequest& request) {
    QStringList own;
    for (const QString& address : request.own_addresses)
        own << address.trimmed().toLower();

    QStringList named;
    if (!message.from_address.isEmpty())
        named << message.from_address;
    for (const QString& address : UnsubscribeAddresses::extract(message.text))
        if (!named.contains(address))
            named << address;

    const bool crowded = named.size() > request.max_addresses_per_message;
    for (const QString& address : named) {
        if (own.contains(address)) {
            if (!result.own_addresses_ignored.contains(address))
                result.own_addresses_ignored << address;
            continue;
        }
        UnsubscribeFinding finding;
        finding.address = address;
        finding.sender = message.from_address;
        finding.date = message.date;
        finding.message_id = message.message_id;
        if (crowded) {
            finding.needs_confirmation = true;
            finding.note = QStringLiteral("The message names %1 addresses").arg(named.size());
        } else if (address != message.from_address) {
            finding.needs_confirmation = true;
            finding.note = message.from_address.isEmpty()
                               ? QStringLiteral("Named in a message without a sender address")
                               : QStringLiteral("Named in a message from %1").arg(message.from_address);
        }
        auto it = std::find_if(result.findings.begin(), result.findings.end(),
                               [&](const UnsubscribeFinding& f) { return f.address == address; });
        if (it == result.findings.end()) {
            result.findings << finding;
            continue;
        }
        // A request by the person themself outweighs a mention by others;
        // among equals the latest request stands.
        const bool stronger = it->needs_confirmation && !finding.needs_confirmation;
        const bool same_kind = it->needs_confirmation == finding.needs_confirmation;
        if (stronger || (same_kind && later(finding.date, it->date)))
            *it = finding;
    }
}

void UnsubscribeScanner::finish(UnsubscribeScanResult& result) {
    if (result.message_count == 0)
        result.outcome = Outcome::NO_MESSAGES;
    else
        result.outcome = result.findings.isEmpty() ? Outcome::NO_ADDRESSES : Outcome::FOUND;
}

UnsubscribeScanResult UnsubscribeScanner::scan(const UnsubscribeScanRequest& request,
                                               std::shared_ptr<const std::atomic_bool> cancel) {
    UnsubscribeScanResult result;
    ImapClient client(request.server, cancel);
    try {
        client.connect();
        client.restart_deadline();
        client.open_folder_read_only(request.folder.isEmpty() ? QStringLiteral("INBOX") : request.folder);
        client.restart_deadline();
        std::vector<std::size_t> numbers;
        try {
            numbers = client.search(SEARCH_KEYS);
        } catch (const vmime::exceptions::command_error& e) {
            result.error = ImapErrorText::reason(e);
            logger.warning(QStringLiteral("IMAP search refused: %1").arg(result.error));
            result.outcome = Outcome::SEARCH_FAILED;
            client.logout();
            return result;
        }
        if (numbers.empty()) {
            result.outcome = Outcome::NO_MESSAGES;
            client.logout();
            return result;
        }

        // Subjects and sizes first, in one exchange: big mail is never downloaded.
        auto folder = client.folder();
        client.restart_deadline();
        std::vector<vmime::shared_ptr<vmime::net::message>> messages =
            folder->getMessages(vmime::net::messageSet::byNumber(numbers));
        folder->fetchMessages(messages, vmime::net::fetchAttributes(vmime::net::fetchAttributes::SIZE |
                                                                    vmime::net::fetchAttributes::ENVELOPE));
        for (const auto& message : messages) {
            if (cancel && *cancel) {
                result.outcome = Outcome::CANCELLED;
                client.logout();
                return result;
            }
            const auto header = message->getHeader();
            const QString subject = header_text(header, vmime::fields::SUBJECT);
            if (!UnsubscribeMessage::is_request_subject(subject))
                continue;
            ++result.message_count;
            const int number = static_cast<int>(message->getNumber());
            const QString sender = header_text(header, vmime::fields::FROM);
            if (static_cast<qint64>(message->getSize()) > request.max_message_bytes) {
                result.skipped << SkippedRequest{
                    number, sender, QStringLiteral("larger than %1 KB").arg(request.max_message_bytes / 1024)};
                continue;
            }
            vmime::byteArray bytes;
            vmime::utility::outputStreamByteArrayAdapter out(bytes);
            client.restart_deadline();
            // Peek: reading a mail must not mark it as seen.
            message->extract(out, nullptr, 0, static_cast<size_t>(-1), true);
            const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
            const UnsubscribeMessage parsed = UnsubscribeMessage::parse(raw, request.max_nesting);
            if (!parsed.error.isEmpty()) {
                result.skipped << SkippedRequest{number, sender, parsed.error};
                continue;
            }
            add_message(result, parsed, request);
        }
        client.logout();
        finish(result);
        for (const SkippedRequest& s : result.skipped)
            logger.warning(
                QStringLiteral("Unsubscribe request %1 from %2 skipped: %3").arg(s.number).arg(s.sender, s.reason));
        logger.info(QStringLiteral("IMAP scan found %1 unique emails in %2 unsubscribe request messages")
                        .arg(result.findings.size())
                        .arg(result.message_count));
    } catch (const vmime::exception& e) {
        client.logout();
        const QString reason =
            client.deadline_expired()
                ? QStringLiteral("Timed out after %1s waiting for the server").arg(request.server.timeout_seconds)
                : ImapErrorText::reason(e);
        if (client.cancelled()) {
            result.outcome = Outcome::CANCELLED;
        } else if (ImapErrorText::is_protocol_error(e)) {
            result.outcome = Outcome::IMAP_ERROR;
            result.error = reason;
            logger.warning(QStringLiteral("IMAP scan failed: %1").arg(reason));
        } else {
            result.outcome = Outcome::ERROR;
            result.error = reason;
            logger.error(QStringLiteral("IMAP scan failed: %1").arg(reason));
        }
        result.findings.clear();
    } catch (const std::exception& e) {
        client.logout();
        result.outcome = Outcome::ERROR;
        result.error = QString::fromUtf8(e.what());
        result.findings.clear();
        logger.error(QStringLiteral("IMAP scan failed: %1").arg(result.error));
    }
    return result;
}

} // namespace brevlon
