/*
 * Keeps idle libcurl handles in a mutex-guarded list; each handle from take() must end in
 * give_back() or a clean-up.
 */
#include "services/smtp/SmtpConnectionPool.h"

#include "services/smtp/MailLibraries.h"

#include <curl/curl.h>

namespace brevlon {

SmtpConnectionPool::~SmtpConnectionPool() {
    // No lock here: no other thread may still be using the pool when it is destroyed.
    for (CURL* handle : idle_)
        discard(handle);
}

CURL* SmtpConnectionPool::take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            // The handle returned last goes out first.
            CURL* handle = idle_.back();
            idle_.pop_back();
            return handle;
        }
    }
    // The lock is released by now, so making a handle does not hold up other threads.
    MailLibraries::initialize();
    return curl_easy_init();
}

void SmtpConnectionPool::give_back(CURL* handle) {
    if (!handle)
        return;
    // Nothing of the finished transfer may be written to later (QUIT at
    // clean-up reports through these).
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(handle, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, nullptr);
    std::lock_guard lock(mutex_);
    idle_.push_back(handle);
}

void SmtpConnectionPool::discard(CURL* handle) {
    if (handle)
        curl_easy_cleanup(handle);
}

} // namespace brevlon
