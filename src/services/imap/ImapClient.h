#pragma once

#include "services/imap/DeadlineTimeoutHandler.h"
#include "services/imap/ImapServerConfig.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <vmime/net/folder.hpp>
#include <vmime/net/session.hpp>
#include <vmime/net/store.hpp>

namespace brevlon {

// One IMAP connection through the mail library: connect (TLS from the first
// byte, or plain with STARTTLS when offered), log in, open folders read-only,
// log out. Certificates are always verified. Every call blocks the calling
// thread, so use it from a worker thread only. Calls throw the library's
// exceptions; callers turn them into messages.
class ImapClient {
  public:
    // The deadline starts with the constructor. Setting *cancel makes the
    // current and every later network call end with a time-out error soon.
    explicit ImapClient(ImapServerConfig config, std::shared_ptr<const std::atomic_bool> cancel = {});
    ~ImapClient();
    ImapClient(const ImapClient&) = delete;
    ImapClient& operator=(const ImapClient&) = delete;

    const ImapServerConfig& config() const { return config_; }

    void connect();
    // Opens the folder (a name as the user writes it, levels joined by the
    // server's separator) read-only and returns how many messages it holds.
    // The server refusing the folder throws vmime::exceptions::command_error.
    std::size_t open_folder_read_only(const QString& name);
    // Message numbers in the open folder that the search keys select
    // (IMAP SEARCH syntax, e.g. {"SUBJECT", "\"text\""}). A refusal throws
    // vmime::exceptions::command_error.
    std::vector<std::size_t> search(const std::vector<std::string>& keys);
    struct Fetched {
        qint64 size = -1;   // RFC822.SIZE, when asked for
        QByteArray section; // the one BODY.PEEK[...] section asked for
    };
    // Fetches `items` (e.g. "RFC822.SIZE BODY.PEEK[]"; PEEK so that no flag
    // is set) of the messages with these numbers in the folder the last
    // search examined, all in one exchange. A message the server did not
    // send is missing from the map. A refusal throws
    // vmime::exceptions::command_error.
    std::map<std::size_t, Fetched> fetch(const std::vector<std::size_t>& numbers, const std::string& items);
    // The same in two halves, so that the server can prepare the next answer
    // while the caller works through the last one: send the next command
    // right after reading an answer. Answers come in the order sent.
    void send_fetch(const std::vector<std::size_t>& numbers, const std::string& items);
    std::map<std::size_t, Fetched> read_fetch();
    // Gives the next exchange a full time-out of its own; without it the
    // time-out covers the whole connection.
    void restart_deadline();
    // The folder opened last, or null.
    vmime::shared_ptr<vmime::net::folder> folder() const { return folder_; }
    // Closes the folder and logs out; never throws.
    void logout() noexcept;

    bool deadline_expired() const { return deadline_->expired; }
    bool cancelled() const { return deadline_->cancelled; }

  private:
    vmime::net::folder::path folder_path(const QString& name);

    ImapServerConfig config_;
    std::shared_ptr<DeadlineTimeoutHandler::State> deadline_;
    vmime::shared_ptr<vmime::net::session> session_;
    vmime::shared_ptr<vmime::net::store> store_;
    vmime::shared_ptr<vmime::net::folder> folder_;
};

} // namespace brevlon
