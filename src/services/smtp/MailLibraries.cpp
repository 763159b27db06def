#include "services/smtp/MailLibraries.h"

#include <curl/curl.h>
#include <mutex>
#include <vmime/platform.hpp>

namespace brevlon {

void MailLibraries::initialize() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Creates the default platform handler now rather than on a worker thread.
        vmime::platform::getHandler();
    });
}

} // namespace brevlon
