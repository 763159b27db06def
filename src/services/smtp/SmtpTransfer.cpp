/*
 * Runs one mail transfer per call through libcurl and turns it into an Outcome. The send()
 * overloads and login_only() all end in run(), where null arguments choose the mode: no data means
 * a login test, no pool means the connection closes afterwards. While curl_easy_perform() blocks,
 * trace() feeds commands and replies into a Conversation and read_upload() hands over the message
 * bytes. run() then joins libcurl's code with what the Conversation saw, since the code alone does
 * not name the refused command or tell whether a message may have arrived.
 */
#include "services/smtp/SmtpTransfer.h"

#include "services/smtp/MailLibraries.h"
#include "services/smtp/SmtpConnectionPool.h"

#include <QList>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <curl/curl.h>
#include <memory>

namespace brevlon {

namespace {

// Follows the conversation through libcurl's trace: remembers the verb of
// each command sent and the first refusal the server gives. Commands are
// never kept in full, since the login carries the password.
struct Conversation {
    // Besides real verbs this takes the value "DATA-END", set once the server has asked for the
    // message, so that the reply to the message differs from the reply to DATA.
    QString last_command;
    // Bytes of a reply line whose newline has not arrived yet.
    QByteArray pending_reply;
    QString failed_command;
    QString failed_reply;
    bool data_sent = false;     // the server asked for the message (354)
    bool data_answered = false; // the reply after the message's end arrived
    bool offered_auth = false;  // the last EHLO answer listed AUTH
};

void take_reply_line(Conversation& talk, const QByteArray& line) {
    // A final reply line is "NNN text" (a dash after the code continues it).
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])))
        return;
    // Tested before the continuation check below, because AUTH may stand on a continued line: in
    // "250-AUTH PLAIN" the word fills positions 4 to 7.
    if (talk.last_command == QLatin1String("EHLO") && line.size() > 8 && line.mid(4, 4).toUpper() == "AUTH")
        talk.offered_auth = true;
    if (line.size() > 3 && line[3] == '-')
        return;
    const int code = line.left(3).toInt();
    // Must come before the 354 check further down, or the 354 line itself would count as the
    // answer to the message.
    if (talk.last_command == QLatin1String("DATA-END"))
        talk.data_answered = true;
    // Only the first refusal is kept. EHLO is left out because libcurl can fall back to HELO, and
    // QUIT because its answer says nothing about the message. A "554" greeting before any command
    // is recorded as "CONNECT".
    if (code >= 400 && talk.failed_command.isEmpty() && talk.last_command != QLatin1String("EHLO") &&
        talk.last_command != QLatin1String("QUIT")) {
        talk.failed_command = talk.last_command.isEmpty() ? QStringLiteral("CONNECT") : talk.last_command;
        talk.failed_reply = QString::fromUtf8(line).trimmed();
    }
    // From here the next final reply belongs to the message: "250 OK" sets data_answered, and "554
    // rejected" also records "DATA-END" as the failed command.
    if (talk.last_command == QLatin1String("DATA") && code == 354) {
        talk.last_command = QStringLiteral("DATA-END");
        talk.data_sent = true;
    }
}

// Message bytes come with other info types and are ignored. The data is not null-terminated, so
// its size is always passed along.
int trace(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto& talk = *static_cast<Conversation*>(user);
    if (type == CURLINFO_HEADER_OUT) {
        // Only the verb; login continuation lines keep "AUTH".
        static const QList<QByteArray> verbs{"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL",
                                             "RCPT", "DATA", "QUIT",     "NOOP", "RSET"};
        const QByteArray text(data, static_cast<qsizetype>(size));
        qsizetype end = 0;
        while (end < text.size() && text[end] != ' ' && text[end] != '\r' && text[end] != '\n')
            ++end;
        const QByteArray verb = text.left(end).toUpper();
        if (verbs.contains(verb))
            talk.last_command = QString::fromLatin1(verb);
        // After STARTTLS a second EHLO follows, and only its answer may count.
        if (verb == "EHLO")
            talk.offered_auth = false;
    } else if (type == CURLINFO_HEADER_IN) {
        // A reply can arrive in pieces or several lines at once, so bytes are collected and only
        // complete lines are taken out.
        talk.pending_reply.append(data, static_cast<qsizetype>(size));
        qsizetype newline;
        while ((newline = talk.pending_reply.indexOf('\n')) >= 0) {
            take_reply_line(talk, talk.pending_reply.left(newline));
            talk.pending_reply.remove(0, newline + 1);
        }
    }
    return 0;
}

struct Upload {
    const std::string* data;
    size_t offset = 0;
};

// Copies the next piece and moves the offset on. With 40 bytes and room for 16, the calls give 16,
// 16, 8 and then 0, which tells libcurl that the upload is over.
size_t read_upload(char* buffer, size_t size, size_t count, void* user) {
    auto& upload = *static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = upload.data->size() - upload.offset;
    const size_t n = std::min(room, left);
    std::memcpy(buffer, upload.data->data() + upload.offset, n);
    upload.offset += n;
    return n;
}

// The domain of the sender address, else of a login that is an address.
QString greeting_domain(const QString* from, const QString& username) {
    for (const QString& address : {from ? *from : QString(), username}) {
        const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
        const QString domain = address.mid(at + 1).trimmed();
        if (at > 0 && domain.contains(QLatin1Char('.')))
            return domain;
    }
    return QStringLiteral("localhost.localdomain");
}

// Reporting fewer bytes than offered would make libcurl abort the transfer.
size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// libcurl calls this about once a second while it waits; non-zero aborts.
int abort_when_cancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic_bool*>(flag)->load() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

// One code covers the three limits run() sets: connecting, waiting for a reply and a stalled
// upload.
bool SmtpTransfer::Outcome::timed_out() const {
    return curl_code == CURLE_OPERATION_TIMEDOUT;
}

bool SmtpTransfer::Outcome::login_denied() const {
    return curl_code == CURLE_LOGIN_DENIED;
}

// A time-out while connecting is not among these; timed_out() reports it.
bool SmtpTransfer::Outcome::connection_failed() const {
    switch (curl_code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
        return true;
    default:
        return false;
    }
}

SmtpTransfer::Outcome SmtpTransfer::send(const QString& from, const QString& to, const std::string& data) const {
    return run(&from, &to, &data, nullptr);
}

SmtpTransfer::Outcome SmtpTransfer::send(const QString& from, const QString& to, const std::string& data,
                                         SmtpConnectionPool& pool) const {
    return run(&from, &to, &data, &pool);
}

SmtpTransfer::Outcome SmtpTransfer::login_only() const {
    return run(nullptr, nullptr, nullptr, nullptr);
}

// from, to and data are either all set or all null; from and to are dereferenced only when there
// is data.
SmtpTransfer::Outcome SmtpTransfer::run(const QString* from, const QString* to, const std::string* data,
                                        SmtpConnectionPool* pool) const {
    MailLibraries::initialize();
    Outcome outcome;
    // A handle from the pool still carries the options of its last message, so the settings below
    // are made again for each transfer.
    std::unique_ptr<CURL, CurlDeleter> curl(pool ? pool->take() : curl_easy_init());
    if (!curl) {
        outcome.curl_code = CURLE_FAILED_INIT;
        outcome.curl_error = QStringLiteral("could not start a mail transfer");
        return outcome;
    }
    CURL* h = curl.get();
    // With port and implicit_tls_port both 465, TLS starts at once (smtps); with port 587 the
    // session starts plain and must switch by STARTTLS.
    const bool implicit_tls = config_.use_tls && config_.port == config_.implicit_tls_port;
    QString host = config_.host;
    // An IPv6 address needs brackets, or its colons would run into the port: "::1" becomes
    // "[::1]".
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // The URL's path is the name the greeting gives: the sender's domain,
    // since servers refuse or distrust a bare machine name.
    const QString greeting = QString::fromLatin1(QUrl::toPercentEncoding(greeting_domain(from, config_.username)));
    // The greeting is filled in last because its percent escapes could look like place markers to
    // a later arg().
    const QByteArray url = (implicit_tls ? QStringLiteral("smtps://%1:%2/%3") : QStringLiteral("smtp://%1:%2/%3"))
                               .arg(host)
                               .arg(config_.port)
                               .arg(greeting)
                               .toUtf8();
    const QByteArray username = config_.username.toUtf8();
    const QByteArray password = config_.password.toUtf8();
    const QByteArray ca_file = config_.ca_file.toUtf8();
    // At least one second: zero would select libcurl's own connect limit and switch the stall
    // check off.
    const long timeout = std::max(1, config_.timeout);
    // libcurl copies string options but keeps bare pointers to this buffer, talk, upload and the
    // recipient list. They must stay alive for as long as the handle may use them.
    char error_buffer[CURL_ERROR_SIZE] = {0};
    Conversation talk;

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Transfers may run on worker threads, where libcurl must not use signals for its time-outs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // A stalled upload counts as a time-out too.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // There is no limit on the total time, so a large message that keeps moving may take longer
    // than the timeout.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, pool ? 0L : 1L);
    // CURLUSESSL_ALL makes the transfer fail when STARTTLS is not possible, instead of going on in
    // clear text.
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     config_.use_tls && !implicit_tls ? static_cast<long>(CURLUSESSL_ALL)
                                                      : static_cast<long>(CURLUSESSL_NONE));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 also requires the certificate to match the host name.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.constData());
    if (!username.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, username.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    // Without verbose mode libcurl never calls trace(), and the refusals and handed_over would
    // stay empty.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, trace);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &talk);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    if (config_.cancel) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, abort_when_cancelled);
        // A bare pointer is enough, since config_ holds a share of the flag during the transfer.
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, config_.cancel.get());
    } else {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    }

    std::unique_ptr<curl_slist, ListDeleter> recipients;
    QByteArray mail_from;
    // data may be null here; the read callback that uses it is installed only when there is a
    // message.
    Upload upload{data};
    if (data) {
        mail_from = QStringLiteral("<%1>").arg(*from).toUtf8();
        // curl_slist_append copies the text, so the temporary may go at the end of this statement.
        recipients.reset(curl_slist_append(nullptr, QStringLiteral("<%1>").arg(*to).toUtf8().constData()));
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, mail_from.constData());
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, read_upload);
        curl_easy_setopt(h, CURLOPT_READDATA, &upload);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data->size()));
    } else {
        // Log in, then one harmless command.
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "NOOP");
        // login_only() passes no pool, so these two options never stay on a handle that later
        // sends a message.
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    }

    const CURLcode code = curl_easy_perform(h);
    // Kept apart from the last command: libcurl may already have sent QUIT.
    outcome.handed_over = talk.data_sent && !talk.data_answered;
    // talk, error_buffer and recipients are declared after curl and would be destroyed before it.
    // The handle is therefore given back or closed here, while they still exist, because QUIT at
    // clean-up reaches trace().
    if (pool && code == CURLE_OK)
        pool->give_back(curl.release()); // open for the next message
    else
        curl.reset(); // QUIT and close before looking at the outcome
    outcome.curl_code = code;
    // On success this holds libcurl's "No error" text, so ok() tells success, not an empty string.
    outcome.curl_error =
        error_buffer[0] ? QString::fromUtf8(error_buffer).trimmed() : QString::fromUtf8(curl_easy_strerror(code));
    outcome.failed_command = talk.failed_command;
    outcome.failed_reply = talk.failed_reply;
    // Refused for want of a login the server never offered on this connection.
    outcome.login_needs_tls =
        !username.isEmpty() && !talk.offered_auth &&
        (talk.failed_command == QLatin1String("MAIL") || talk.failed_command == QLatin1String("RCPT")) &&
        (talk.failed_reply.startsWith(QLatin1String("530")) || talk.failed_reply.contains(QLatin1String(" 5.7.")));
    return outcome;
}

} // namespace brevlon
