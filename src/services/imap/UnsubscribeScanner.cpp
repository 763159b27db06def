/*
 * Searches a mail folder for unsubscribe requests, sorts the matches by size, downloads and parses
 * those within the cap, and turns failures into an outcome with a text. scan() drives the steps
 * over one ImapClient: within_cap() picks the mails to fetch, read_requests() feeds them to
 * UnsubscribeFindings, and finish() chooses between the good outcomes. The result is filled in
 * along the way, so message_count and skipped can grow in both middle steps. Parsing goes to the
 * thread pool, while the client and the result are used by the scanning thread alone.
 */
#include "services/imap/UnsubscribeScanner.h"

#include "services/imap/ImapClient.h"
#include "services/imap/ImapErrorText.h"
#include "services/imap/UnsubscribeFindings.h"
#include "utils/Logger.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <optional>
#include <vmime/vmime.hpp>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.imap.unsubscribe_scanner"));

using Outcome = UnsubscribeScanResult::Outcome;

// Mails of both request forms hold "Unsubscribe" in their subject; the
// exact form is checked on each mail's decoded subject.
const std::vector<std::string> SEARCH_KEYS{"SUBJECT", "\"Unsubscribe\""};

// The type of the parsed value decides the branch: a text is decoded to UTF-8, a mailbox gives its
// bare address in lower case. A missing field or another type gives an empty string, which callers
// treat as nothing known.
QString header_text(const vmime::header& header, const char* name) {
    auto field = header.findField(name);
    if (!field)
        return QString();
    if (auto text = field->getValue<vmime::text>())
        return QString::fromStdString(text->getConvertedText(vmime::charsets::UTF_8));
    if (auto mailbox = field->getValue<vmime::mailbox>())
        return QString::fromStdString(mailbox->getEmail().toString()).toLower();
    return QString();
}

// The subject and sender of a mail, from its header alone.
struct Heading {
    QString subject;
    QString sender;
};

// Cuts the raw mail at its first CRLF blank line or, failing that, at its first LF one, so that a
// large body isn't handed to the header parser. Bytes with no blank line are taken as header from
// end to end.
Heading heading_of(const QByteArray& raw) {
    qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        end = raw.indexOf("\n\n");
    // The two extra bytes keep the line end of the last field: in "A: b\r\n\r\n" the blank line is
    // found at 4 and six bytes are kept.
    const QByteArray head = end < 0 ? raw : raw.left(end + 2);
    Heading heading;
    try {
        vmime::header header;
        header.parse(std::string(head.constData(), static_cast<size_t>(head.size())));
        heading.subject = header_text(header, vmime::fields::SUBJECT);
        heading.sender = header_text(header, vmime::fields::FROM);
    } catch (const vmime::exception&) {
        // Neither can be read: no request then.
    }
    return heading;
}

// A mail that passed the size check, with the size the server announced; batch_end() adds these
// sizes up before anything is downloaded.
struct Wanted {
    int number = 0;
    qint64 size = 0;
};

SkippedRequest too_large(int number, const QString& sender, const UnsubscribeScanRequest& request) {
    return SkippedRequest{number, sender, QStringLiteral("larger than %1 KB").arg(request.max_message_bytes / 1024)};
}

// Where the exchange that starts at `first` ends (see fetch_batch).
std::size_t batch_end(const std::vector<Wanted>& wanted, std::size_t first, const UnsubscribeScanRequest& request) {
    // A setting of zero or less still gives batches of one mail.
    const std::size_t most = static_cast<std::size_t>(std::max(1, request.fetch_batch));
    std::size_t end = first;
    qint64 bytes = 0;
    // The first mail is taken whatever its size, so a batch holds at least one and the caller
    // moves on. With a budget of 1,000,000 bytes and mails of 600,000, 300,000 and 200,000, the
    // first two go together (900,000) and the third starts the next batch.
    while (end < wanted.size() && end - first < most &&
           (end == first || bytes + wanted[end].size <= request.fetch_batch_bytes)) {
        bytes += wanted[end].size;
        ++end;
    }
    return end;
}

// Sizes (and, for mail over the cap, subject and sender) are read this many
// mails per exchange.
constexpr std::size_t HEAD_BATCH = 2000;

// A scan started without a flag, as the default argument allows, runs to its end.
bool cancelled(const std::shared_ptr<const std::atomic_bool>& cancel) {
    return cancel && *cancel;
}

// first must not lie past the end of numbers; the last slice is simply shorter. 4,500 numbers in
// steps of 2000 give slices of 2000, 2000 and 500.
std::vector<std::size_t> slice(const std::vector<std::size_t>& numbers, std::size_t first, std::size_t count) {
    const auto from = numbers.begin() + static_cast<std::ptrdiff_t>(first);
    return std::vector<std::size_t>(from, from + static_cast<std::ptrdiff_t>(std::min(count, numbers.size() - first)));
}

// The search's matches within the size cap, in folder order. Mail over the
// cap is never downloaded: only its subject and sender are read, and the
// requests among it are counted and reported. Nothing when cancelled.
std::optional<std::vector<Wanted>> within_cap(ImapClient& client, const std::vector<std::size_t>& numbers,
                                              const UnsubscribeScanRequest& request, UnsubscribeScanResult& result,
                                              const std::shared_ptr<const std::atomic_bool>& cancel) {
    std::vector<Wanted> wanted;
    std::vector<std::size_t> too_big;
    for (std::size_t first = 0; first < numbers.size(); first += HEAD_BATCH) {
        if (cancelled(cancel))
            return std::nullopt;
        // Each exchange gets the full time-out, however many came before it.
        client.restart_deadline();
        for (const auto& [number, fetched] : client.fetch(slice(numbers, first, HEAD_BATCH), "RFC822.SIZE")) {
            // A mail of exactly the cap is still wanted. One with a negative size goes into
            // neither list.
            if (fetched.size > request.max_message_bytes)
                too_big.push_back(number);
            else if (fetched.size >= 0)
                wanted.push_back({static_cast<int>(number), fetched.size});
        }
    }
    for (std::size_t first = 0; first < too_big.size(); first += HEAD_BATCH) {
        if (cancelled(cancel))
            return std::nullopt;
        client.restart_deadline();
        for (const auto& [number, fetched] :
             client.fetch(slice(too_big, first, HEAD_BATCH), "BODY.PEEK[HEADER.FIELDS (SUBJECT FROM)]")) {
            const Heading heading = heading_of(fetched.section);
            if (!UnsubscribeMessage::is_request_subject(heading.subject))
                continue;
            ++result.message_count;
            result.skipped << too_large(static_cast<int>(number), heading.sender, request);
        }
    }
    return wanted;
}

// A fetched mail within the cap.
struct Arrived {
    int number = 0;
    QByteArray bytes;
};

// A batch being parsed on the thread pool while the next one is read (the
// pool keeps its own copy of the batch).
struct Parsing {
    // Result i of parsed belongs to mail i of arrived; add_parsed() relies on this to pair a
    // message with its number and bytes.
    QList<Arrived> arrived;
    QFuture<UnsubscribeMessage> parsed;
};

Parsing start_parsing(QList<Arrived> arrived, int max_nesting) {
    // Reading mail is most of a scan's work and each mail stands alone.
    QFuture<UnsubscribeMessage> parsed = QtConcurrent::mapped(
        arrived, [max_nesting](const Arrived& a) { return UnsubscribeMessage::parse(a.bytes, max_nesting); });
    return Parsing{std::move(arrived), std::move(parsed)};
}

// Adds a parsed batch's requests to the result, in folder order.
void add_parsed(Parsing& batch, UnsubscribeScanResult& result, UnsubscribeFindings& findings) {
    // Waits for the batch and then goes by index, so the requests are added in folder order
    // whichever mail the pool finishes first.
    batch.parsed.waitForFinished();
    for (qsizetype i = 0; i < batch.arrived.size(); ++i) {
        const UnsubscribeMessage message = batch.parsed.resultAt(static_cast<int>(i));
        const Arrived& mail = batch.arrived[i];
        if (!message.error.isEmpty()) {
            // After a parsing error the subject is read again from the header alone, so that a
            // broken request is still counted and reported while other broken mail is passed over.
            const Heading heading = heading_of(mail.bytes);
            if (UnsubscribeMessage::is_request_subject(heading.subject)) {
                ++result.message_count;
                result.skipped << SkippedRequest{mail.number, heading.sender, message.error};
            }
            continue;
        }
        if (!UnsubscribeMessage::is_request_subject(message.subject))
            continue;
        ++result.message_count;
        findings.add(message);
    }
}

// Fetches the wanted mails many per exchange and adds what the requests
// among them say. Three things overlap: the server prepares the next batch,
// this thread reads the last one, the pool parses the one before. False
// when cancelled.
bool read_requests(ImapClient& client, const std::vector<Wanted>& wanted, const UnsubscribeScanRequest& request,
                   UnsubscribeScanResult& result, const std::shared_ptr<const std::atomic_bool>& cancel) {
    UnsubscribeFindings findings(result, request);
    // Asks for the batch that starts at first and returns where it ends, without reading the
    // answer; read_fetch() collects that later.
    const auto send = [&](std::size_t first) {
        const std::size_t end = batch_end(wanted, first, request);
        std::vector<std::size_t> numbers;
        for (std::size_t i = first; i < end; ++i)
            numbers.push_back(static_cast<std::size_t>(wanted[i].number));
        // PEEK keeps the server from marking the mails as seen.
        client.send_fetch(numbers, "BODY.PEEK[]");
        return end;
    };
    // The size check may have left nothing to fetch. Then no batch would exist for the
    // add_parsed() call after the loop.
    if (wanted.empty())
        return true;
    client.restart_deadline();
    // From here on, first to end is the batch whose answer is still to be read. 450 small mails
    // with a batch size of 200 give 0 to 200, 200 to 400 and 400 to 450.
    std::size_t end = send(0);
    std::optional<Parsing> parsing;
    for (std::size_t first = 0; first < wanted.size();) {
        if (cancelled(cancel)) {
            // Lets the pool finish its batch, so that no parsing outlives the scan.
            if (parsing)
                parsing->parsed.waitForFinished();
            return false;
        }
        client.restart_deadline();
        const std::map<std::size_t, ImapClient::Fetched> raw = client.read_fetch();
        // The answer must be read before the next fetch goes out, which keeps one fetch in flight
        // at a time. Sending it before the mails are handled lets the server work meanwhile. After
        // the last batch next_end stays at end, and the loop stops.
        const std::size_t next_end = end < wanted.size() ? send(end) : end;
        QList<Arrived> arrived;
        // Goes by the wanted list rather than by the answer, which keeps its order and shows which
        // mails didn't come.
        for (std::size_t i = first; i < end; ++i) {
            const int number = wanted[i].number;
            const auto found = raw.find(static_cast<std::size_t>(number));
            if (found == raw.end() || found->second.section.isEmpty())
                continue; // gone since the search
            const QByteArray& bytes = found->second.section;
            // The size the server announced is checked again on what came.
            if (bytes.size() <= request.max_message_bytes) {
                arrived.append({number, bytes});
                continue;
            }
            const Heading heading = heading_of(bytes);
            if (UnsubscribeMessage::is_request_subject(heading.subject)) {
                ++result.message_count;
                result.skipped << too_large(number, heading.sender, request);
            }
        }
        // The new batch goes to the pool before the previous one is waited for, so the pool has
        // work while this thread adds results.
        Parsing next = start_parsing(std::move(arrived), request.max_nesting);
        if (parsing)
            add_parsed(*parsing, result, findings);
        parsing = std::move(next);
        first = end;
        end = next_end;
    }
    // The loop adds each batch one round late, so the last one is still open here. At least one
    // round has run, so parsing is set.
    add_parsed(*parsing, result, findings);
    return true;
}

} // namespace

QString UnsubscribeScanResult::status_text() const {
    switch (outcome) {
    case Outcome::FOUND:
        // The first number counts addresses, not mails: three findings from one mail read "Found 3
        // email(s) in 1 message(s)".
        return QStringLiteral("Found %1 email(s) in %2 message(s)").arg(findings.size()).arg(message_count);
    case Outcome::NO_MESSAGES:
        return QStringLiteral("No unsubscribe requests found");
    case Outcome::NO_ADDRESSES:
        return QStringLiteral("Found %1 messages but no emails extracted").arg(message_count);
    // The server's reason stays in error and is not part of this text.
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
    add_messages(result, {message}, request);
}

void UnsubscribeScanner::add_messages(UnsubscribeScanResult& result, const QList<UnsubscribeMessage>& messages,
                                      const UnsubscribeScanRequest& request) {
    // Neither the subject check nor message_count is dealt with here, whereas add_parsed() sees to
    // both before it adds a message. finish() goes by that count.
    UnsubscribeFindings findings(result, request);
    for (const UnsubscribeMessage& message : messages)
        findings.add(message);
}

// Call it after the last message. Skipped requests are in message_count too, so a folder whose
// only requests were too large ends as NO_ADDRESSES, not as NO_MESSAGES.
void UnsubscribeScanner::finish(UnsubscribeScanResult& result) {
    if (result.message_count == 0)
        result.outcome = Outcome::NO_MESSAGES;
    else
        result.outcome = result.findings.isEmpty() ? Outcome::NO_ADDRESSES : Outcome::FOUND;
}

UnsubscribeScanResult UnsubscribeScanner::scan(const UnsubscribeScanRequest& request,
                                               std::shared_ptr<const std::atomic_bool> cancel) {
    UnsubscribeScanResult result;
    // Made outside the try block because the handlers still need it, to log out and to ask whether
    // the time ran out or the user cancelled.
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
            // Only a refused search command ends as SEARCH_FAILED; any other exception from the
            // search goes on to the outer handlers.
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

        const std::optional<std::vector<Wanted>> wanted = within_cap(client, numbers, request, result, cancel);
        // An empty list pointer or false means the flag was seen between two exchanges. Cancelling
        // during an exchange comes up as an exception and is sorted out in the handler below.
        if (!wanted || !read_requests(client, *wanted, request, result, cancel)) {
            result.outcome = Outcome::CANCELLED;
            client.logout();
            return result;
        }
        // Mail over the cap was reported before the rest was read.
        std::stable_sort(result.skipped.begin(), result.skipped.end(),
                         [](const SkippedRequest& a, const SkippedRequest& b) { return a.number < b.number; });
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
        // Once the deadline has passed, the user is told of the time-out and its seconds instead
        // of whatever error it surfaced as.
        const QString reason =
            client.deadline_expired()
                ? QStringLiteral("Timed out after %1s waiting for the server").arg(request.server.timeout_seconds)
                : ImapErrorText::reason(e);
        // Asked first, because a cancelled exchange arrives here as an exception just like a real
        // failure. No error text is set for it.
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
        // A scan that broke off offers no addresses to unsubscribe; message_count and skipped keep
        // what was gathered.
        result.findings.clear();
    } catch (const std::exception& e) {
        // Takes what isn't a vmime exception, such as std::bad_alloc. This handler has to come
        // second, since vmime's exceptions derive from std::exception as well.
        client.logout();
        result.outcome = Outcome::ERROR;
        result.error = QString::fromUtf8(e.what());
        result.findings.clear();
        logger.error(QStringLiteral("IMAP scan failed: %1").arg(result.error));
    }
    return result;
}

} // namespace brevlon
