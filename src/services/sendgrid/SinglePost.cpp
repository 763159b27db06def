/*
 * Sends one JSON POST over a libcurl connection that is used once, and blocks until the answer or
 * the time-out. Callbacks collect headers and body into a local record, which is returned with the
 * status. HTTP error statuses are returned like any other answer; only a failed transfer throws,
 * and the exception tells whether the whole body had gone out.
 */
#include "services/sendgrid/SinglePost.h"

#include "services/sendgrid/HttpRequestError.h"
#include "services/smtp/MailLibraries.h"

#include <algorithm>
#include <curl/curl.h>
#include <memory>

namespace brevlon {

namespace {

struct Received {
    HttpResponse response;
};

// Called once per header line. "X-Message-Id: abc" splits at index 12 into the name and "abc"; the
// blank line that ends the headers has no colon and is skipped. Returning less than size * count
// would make libcurl abort the transfer.
size_t take_header(char* data, size_t size, size_t count, void* user) {
    auto& received = *static_cast<Received*>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        received.response.headers.clear(); // a new answer (after 100 Continue)
    } else {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            received.response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

// May run several times for one answer, so it appends.
size_t take_body(char* data, size_t size, size_t count, void* user) {
    static_cast<Received*>(user)->response.body.append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

HttpResponse SinglePost::post(const ClientConfig& config, const QString& path, const QByteArray& body) {
    MailLibraries::initialize();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw HttpRequestError(HttpRequestError::Kind::Network, QStringLiteral("could not start a request"));
    CURL* h = curl.get();
    const QByteArray url = (config.base_url + path).toUtf8();
    const QByteArray authorization = "Authorization: Bearer " + config.api_key.toUtf8();
    const QByteArray ca_file = config.ca_file.toUtf8();
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, authorization.constData()));
    // Appending to a non-empty list keeps its head, so the owning pointer stays valid.
    curl_slist_append(headers.get(), "Content-Type: application/json");
    // A name with no value removes the header: libcurl then sends the body without waiting for a
    // 100 Continue.
    curl_slist_append(headers.get(), "Expect:");
    char error_buffer[CURL_ERROR_SIZE] = {0};
    Received received;
    // At least one second, because libcurl takes 0 as no limit for the whole transfer.
    const long timeout = std::max(1, config.timeout);

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Keeps libcurl from using signals for time-outs, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl does not copy the body, so it must stay alive until the transfer ends.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, timeout);
    // A connection of its own: libcurl retries a request only on a reused one.
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.constData());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, take_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &received);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);

    const CURLcode code = curl_easy_perform(h);
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        received.response.status_code = static_cast<int>(status);
        return received.response;
    }
    curl_off_t uploaded = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    // With a 500-byte body, 500 bytes uploaded means the provider may have acted on the request;
    // 499 means it never had all of it.
    const bool handed_over = uploaded >= static_cast<curl_off_t>(body.size());
    const QString text =
        error_buffer[0] ? QString::fromUtf8(error_buffer).trimmed() : QString::fromUtf8(curl_easy_strerror(code));
    if (code == CURLE_OPERATION_TIMEDOUT)
        throw HttpRequestError(HttpRequestError::Kind::Timeout, QStringLiteral("Request timed out"), 0, handed_over);
    throw HttpRequestError(HttpRequestError::Kind::Network, text, 0, handed_over);
}

} // namespace brevlon
