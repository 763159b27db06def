/*
 * Drives one IMAP session through VMime and adds the searching and bulk fetching that are done
 * here with raw IMAP commands. connect() must come first, then open_folder_read_only(), then
 * search(), whose EXAMINE selects the folder on the store's connection that the fetch methods
 * reuse. The network calls run under one shared deadline state, which also carries the cancel flag
 * and records why an operation was ended.
 */
#include "services/imap/ImapClient.h"

#include "services/imap/DeadlineTimeoutHandlerFactory.h"
#include "services/imap/MailCertificateTrust.h"
#include "services/smtp/MailLibraries.h"

#include <QStringList>

#include <vmime/net/imap/IMAPCommand.hpp>
#include <vmime/net/imap/IMAPConnection.hpp>
#include <vmime/net/imap/IMAPParser.hpp>
#include <vmime/net/imap/IMAPStore.hpp>
#include <vmime/net/imap/IMAPUtils.hpp>
#include <vmime/utility/url.hpp>

namespace brevlon {

namespace {

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace

ImapClient::ImapClient(ImapServerConfig config, std::shared_ptr<const std::atomic_bool> cancel)
    : config_(std::move(config)), deadline_(std::make_shared<DeadlineTimeoutHandler::State>()) {
    // A configured time-out of zero or less counts as one second, so the deadline is not already
    // over when the first call starts.
    deadline_->deadline = QDeadlineTimer(std::chrono::seconds(std::max(1, config_.timeout_seconds)));
    deadline_->cancel = std::move(cancel);
}

ImapClient::~ImapClient() {
    logout();
}

void ImapClient::connect() {
    MailLibraries::initialize();
    session_ = vmime::net::session::create();
    // The scheme decides how encryption starts: "imaps" uses TLS from the first byte, "imap"
    // begins plain and relies on the properties set below.
    const vmime::utility::url url(config_.use_ssl ? "imaps" : "imap", utf8(config_.host),
                                  static_cast<vmime::port_t>(config_.port));
    store_ = session_->getStore(url);
    store_->setProperty("auth.username", utf8(config_.username));
    store_->setProperty("auth.password", utf8(config_.password));
    if (!config_.use_ssl) {
        // Encrypt whenever the server can; a server without STARTTLS still
        // gets the plain connection the user chose.
        store_->setProperty("connection.tls", true);
        store_->setProperty("connection.tls.required", false);
    }
    store_->setCertificateVerifier(MailCertificateTrust::verifier(config_.ca_file));
    // Must be set before connect() so that the connection is made with this handler. The handlers
    // share deadline_, which is how their expired and cancelled flags become visible through this
    // class.
    store_->setTimeoutHandlerFactory(vmime::make_shared<DeadlineTimeoutHandlerFactory>(deadline_));
    store_->connect();
}

// Splits the name at the separator the server announced, so it needs a connected store. With '/'
// as separator, "Work/Replies" becomes two components; without a separator the whole name stays
// one component. Empty parts are kept, so a doubled separator is passed on as an empty level
// rather than silently naming another folder.
vmime::net::folder::path ImapClient::folder_path(const QString& name) {
    char separator = '\0';
    if (auto imap = vmime::dynamicCast<vmime::net::imap::IMAPStore>(store_)) {
        if (auto connection = imap->getConnection())
            separator = connection->hierarchySeparator();
    }
    const QStringList levels =
        separator == '\0' ? QStringList{name} : name.split(QLatin1Char(separator), Qt::KeepEmptyParts);
    vmime::net::folder::path path;
    for (const QString& level : levels)
        path /= vmime::net::folder::path::component(utf8(level), vmime::charset(vmime::charsets::UTF_8));
    return path;
}

std::size_t ImapClient::open_folder_read_only(const QString& name) {
    // The false argument closes without expunging, so messages marked as deleted stay in the
    // folder.
    if (folder_ && folder_->isOpen())
        folder_->close(false);
    folder_ = store_->getFolder(folder_path(name));
    // The true argument makes opening fail if the requested mode is not available, instead of
    // settling for another one.
    folder_->open(vmime::net::folder::MODE_READ_ONLY, true);
    return folder_->getMessageCount();
}

void ImapClient::restart_deadline() {
    // Changes the shared state in place, so handlers already created follow the new deadline. The
    // expired and cancelled flags are not cleared.
    deadline_->deadline = QDeadlineTimer(std::chrono::seconds(std::max(1, config_.timeout_seconds)));
}

namespace {

using vmime::net::imap::IMAPParser;

// Reads the answer to the command just sent; a refusal throws.
std::unique_ptr<IMAPParser::response> answer(vmime::net::imap::IMAPConnection& connection, const char* command) {
    std::unique_ptr<IMAPParser::response> response(connection.readResponse());
    // The order matters: the second test follows pointers into the tagged completion line, so it
    // runs only when isBad() has not already rejected the answer.
    if (response->isBad() ||
        response->response_done()->response_tagged()->resp_cond_state()->status() != IMAPParser::resp_cond_state::OK)
        throw vmime::exceptions::command_error(command, response->getErrorLog(), "bad response");
    return response;
}

} // namespace

std::vector<std::size_t> ImapClient::search(const std::vector<std::string>& keys) {
    using namespace vmime::net::imap;
    auto imap = vmime::dynamicCast<IMAPStore>(store_);
    auto connection = imap ? imap->getConnection() : nullptr;
    if (!connection || !folder_)
        throw vmime::exceptions::illegal_state("No folder open");
    // The library reads an open folder over a connection of its own and has
    // no search; the store's connection examines the same folder (read-only,
    // so no flag changes) and searches there. Message numbers are the same.
    // The command quotes the name itself.
    const std::string mailbox = IMAPUtils::pathToString(connection->hierarchySeparator(), folder_->getFullPath());
    // The first argument selects read-only mode, which sends EXAMINE instead of SELECT. The answer
    // must be read before the next command, because answers are matched to commands by order
    // alone.
    connection->sendCommand(IMAPCommand::SELECT(true, mailbox, {}));
    answer(*connection, "EXAMINE");
    // EXAMINE runs on whatever time was left; the search itself gets a full time-out, as it can be
    // slow on a large folder.
    restart_deadline();
    connection->sendCommand(IMAPCommand::SEARCH(keys, nullptr));
    const std::unique_ptr<IMAPParser::response> response = answer(*connection, "SEARCH");
    std::vector<std::size_t> numbers;
    // A server may mix unrelated untagged data into the answer, so other items are skipped.
    // Numbers from several SEARCH lines are joined, and no match gives an empty list.
    for (const IMAPParser::continue_req_or_response_data* item : response->continue_req_or_response_data()) {
        const IMAPParser::response_data* data = item->response_data();
        if (!data || !data->mailbox_data() || data->mailbox_data()->type() != IMAPParser::mailbox_data::SEARCH)
            continue;
        for (const IMAPParser::nz_number* number : data->mailbox_data()->search_nz_number_list())
            numbers.push_back(number->value());
    }
    return numbers;
}

std::map<std::size_t, ImapClient::Fetched> ImapClient::fetch(const std::vector<std::size_t>& numbers,
                                                             const std::string& items) {
    // IMAP has no empty sequence set, so an empty request is answered here without contacting the
    // server.
    if (numbers.empty())
        return {};
    send_fetch(numbers, items);
    return read_fetch();
}

namespace {

// Gives the store's own connection, or throws when the store is not IMAP or no folder has been
// opened, which is also the state after logout(). It does not check that search() has run; that
// order is up to the caller.
vmime::shared_ptr<vmime::net::imap::IMAPConnection>
search_connection(const vmime::shared_ptr<vmime::net::store>& store,
                  const vmime::shared_ptr<vmime::net::folder>& folder) {
    auto imap = vmime::dynamicCast<vmime::net::imap::IMAPStore>(store);
    auto connection = imap ? imap->getConnection() : nullptr;
    if (!connection || !folder)
        throw vmime::exceptions::illegal_state("No folder open");
    return connection;
}

} // namespace

void ImapClient::send_fetch(const std::vector<std::size_t>& numbers, const std::string& items) {
    using namespace vmime::net::imap;
    auto connection = search_connection(store_, folder_);
    // On the connection search() examined the folder with: the library's
    // own fetch matches each answer against every message of the folder,
    // which grows with the square of the count.
    const std::string set = IMAPUtils::messageSetToSequenceSet(vmime::net::messageSet::byNumber(numbers));
    // The parentheses make `items` one list, so several can be asked for at once. Numbers 3, 4, 5
    // and 9 with "RFC822.SIZE" are sent as FETCH 3:5,9 (RFC822.SIZE).
    connection->sendCommand(IMAPCommand::createCommand("FETCH " + set + " (" + items + ")"));
}

// Reads exactly one answer, so each send_fetch() needs one matching call, and no other command's
// answer may be read in between.
std::map<std::size_t, ImapClient::Fetched> ImapClient::read_fetch() {
    auto connection = search_connection(store_, folder_);
    const std::unique_ptr<IMAPParser::response> response = answer(*connection, "FETCH");
    std::map<std::size_t, Fetched> fetched;
    for (const IMAPParser::continue_req_or_response_data* item : response->continue_req_or_response_data()) {
        const IMAPParser::response_data* data = item->response_data();
        const IMAPParser::message_data* message = data ? data->message_data() : nullptr;
        if (!message || message->type() != IMAPParser::message_data::FETCH || !message->msg_att())
            continue;
        // Creates the entry on first sight and reuses it afterwards, so attributes that arrive in
        // separate FETCH lines for one message are merged. An entry alone does not prove that the
        // asked-for items came: size may still be -1 and section empty.
        Fetched& out = fetched[message->number()];
        for (const IMAPParser::msg_att_item* att : message->msg_att()->items()) {
            if (att->type() == IMAPParser::msg_att_item::RFC822_SIZE && att->number()) {
                out.size = static_cast<qint64>(att->number()->value());
            } else if (att->type() == IMAPParser::msg_att_item::BODY_SECTION && att->nstring() &&
                       !att->nstring()->isNIL()) {
                // Copied with an explicit length, so zero bytes inside a message do not cut it
                // short. A NIL section never gets here and leaves the array empty.
                const std::string& bytes = att->nstring()->value();
                out.section = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
            }
        }
    }
    return fetched;
}

// Folder and store have separate try blocks so that a failed close does not prevent the
// disconnect. The pointers are reset either way, which makes a second call, such as the
// destructor's after an explicit logout, do nothing.
void ImapClient::logout() noexcept {
    try {
        if (folder_ && folder_->isOpen())
            folder_->close(false);
    } catch (...) {
    }
    folder_.reset();
    try {
        if (store_ && store_->isConnected())
            store_->disconnect();
    } catch (...) {
    }
    store_.reset();
    session_.reset();
}

} // namespace brevlon
