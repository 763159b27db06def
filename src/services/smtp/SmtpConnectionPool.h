#pragma once

#include <curl/curl.h>
#include <mutex>
#include <vector>

namespace brevlon {

// Transfer handles whose SMTP connections stay open between messages, so a
// batch logs in once instead of once per message. A handle is lent to one
// transfer at a time; only a handle whose last message went through cleanly
// comes back (after a failure the server's state is unknown, so that
// connection is closed and the next message opens a fresh one).
class SmtpConnectionPool {
  public:
    SmtpConnectionPool() = default;
    SmtpConnectionPool(const SmtpConnectionPool&) = delete;
    SmtpConnectionPool& operator=(const SmtpConnectionPool&) = delete;
    // Says QUIT on every idle connection.
    ~SmtpConnectionPool();

    // An idle handle, or a new one (null when libcurl cannot make one).
    CURL* take();
    // Back into the pool, its connection kept open.
    void give_back(CURL* handle);
    // Closes the handle's connection for good.
    static void discard(CURL* handle);

  private:
    std::mutex mutex_;
    std::vector<CURL*> idle_;
};

} // namespace brevlon
