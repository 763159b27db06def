/*
 * Talks to the provider's Web API with blocking calls. Most calls go through request(), which
 * takes the calling thread's network manager from a shared pool, waits in a nested event loop and
 * either returns the answer, whatever its status, or throws HttpRequestError. The wrappers above
 * it differ in how they report trouble: the connection test and the tracking queries turn it into
 * return values, while the suppression lists throw. Mail takes its own path through SinglePost.
 */
#include "services/sendgrid/SendGridClient.h"

#include "services/sendgrid/HttpRequestError.h"
#include "services/sendgrid/SinglePost.h"
#include "utils/Logger.h"

#include <QEventLoop>
#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.sendgrid.client"));

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// Network managers by the thread that made them; a manager may only be used
// on its own thread.
struct SendGridClient::ManagerPool {
    // Guards the table, since requests, close() and the handlers of ending threads can reach it
    // from different threads.
    QMutex mutex;
    QHash<QThread*, QNetworkAccessManager*> managers;
};

SendGridClient::SendGridClient(ClientConfig config)
    : config_(std::move(config)), pool_(std::make_shared<ManagerPool>()) {
    // Request paths begin with a slash, so slashes at the end of the base URL would be doubled.
    while (config_.base_url.endsWith(QLatin1Char('/')))
        config_.base_url.chop(1);
}

SendGridClient::~SendGridClient() {
    close();
}

bool SendGridClient::is_configured() const {
    // Looks only at the start of the key, two capitals and a dot, and asks nothing of the server.
    // A key that passes may still be refused.
    static const QRegularExpression prefix(QStringLiteral("^[A-Z]{2}\\."));
    return !config_.api_key.isEmpty() && prefix.match(config_.api_key).hasMatch();
}

QNetworkAccessManager* SendGridClient::manager_for_current_thread() {
    QThread* thread = QThread::currentThread();
    QMutexLocker lock(&pool_->mutex);
    if (QNetworkAccessManager* existing = pool_->managers.value(thread))
        return existing;
    // Has no parent: it is deleted by the handler below when its thread ends, or by close(),
    // whichever comes first.
    auto* manager = new QNetworkAccessManager;
    pool_->managers.insert(thread, manager);
    // A finished worker thread takes its manager with it.
    std::weak_ptr<ManagerPool> weak = pool_;
    // The direct connection runs the handler on the ending thread, where the manager lives. The
    // weak pointer allows the pool to be gone by then. With the manager as context, deleting it in
    // close() also drops this connection, so it is not deleted twice.
    QObject::connect(
        thread, &QThread::finished, manager,
        [weak, thread, manager] {
            if (auto pool = weak.lock()) {
                QMutexLocker inner(&pool->mutex);
                pool->managers.remove(thread);
            }
            delete manager;
        },
        Qt::DirectConnection);
    return manager;
}

// Can be called repeatedly, as the destructor does after an explicit close. A later request simply
// creates a new manager.
void SendGridClient::close() {
    QHash<QThread*, QNetworkAccessManager*> managers;
    {
        QMutexLocker lock(&pool_->mutex);
        // The table is emptied under the lock and the managers are deleted after its release, so
        // that other threads do not wait for the deletions.
        managers.swap(pool_->managers);
    }
    for (auto it = managers.begin(); it != managers.end(); ++it) {
        // Only a manager of the calling thread may be deleted directly; for the others
        // deleteLater() leaves the deletion to their own thread.
        if (it.key() == QThread::currentThread())
            delete it.value();
        else
            it.value()->deleteLater();
    }
}

// Blocks until the answer is complete or the time is up. An HTTP error status such as 404 is
// returned as a normal response; only a time-out or the lack of any status throws.
HttpResponse SendGridClient::request(const QByteArray& verb, const QString& path, const QByteArray& body) {
    QNetworkAccessManager* manager = manager_for_current_thread();
    QNetworkRequest request{QUrl(config_.base_url + path)};
    request.setRawHeader("Authorization", "Bearer " + config_.api_key.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    // The key must never reach another origin through a redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (!config_.ca_file.isEmpty()) {
        // Works on a copy of the default configuration, so the added certificates apply to this
        // request and the system's stay in force.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(config_.ca_file));
        request.setSslConfiguration(ssl);
    }

    QNetworkReply* reply = manager->sendCustomRequest(request, verb, body);
    bool timed_out = false;
    // Whether the server has the whole request: a send it has may have been
    // acted on even when no answer comes.
    bool uploaded = false;
    const QMetaObject::Connection upload_watch =
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&uploaded](qint64 sent, qint64 total) {
            // The total is -1 when the size is unknown, so only a positive total can prove that
            // the body went out. A GET without a body leaves the flag false.
            if (total > 0 && sent >= total)
                uploaded = true;
        });
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        // Set before abort(), which finishes the reply and so ends the loop; afterwards this flag
        // alone tells a time-out from other aborted requests.
        timed_out = true;
        reply->abort();
    });
    // Covers the whole exchange, in milliseconds: 30 gives 30000. The minimum of one second keeps
    // a timeout of 0 or less from aborting at once.
    deadline.start(std::max(1, config_.timeout) * 1000);
    // A reply that has already finished will not signal again, so entering the loop would mean
    // waiting for the deadline. User input is held back meanwhile, but timers and queued signals
    // still run and may re-enter the caller's code.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    // The handler writes to a local variable by reference, and the reply outlives this call until
    // its deferred deletion.
    QObject::disconnect(upload_watch);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status is checked before the reply's error because Qt also sets an error for 4xx and 5xx
    // answers, which callers want to see as responses.
    if (!timed_out && status.isValid()) {
        HttpResponse response;
        response.status_code = status.toInt();
        for (const auto& pair : reply->rawHeaderPairs())
            response.headers.append({pair.first, pair.second});
        response.body = reply->readAll();
        reply->deleteLater();
        return response;
    }
    const QString error_text = reply->errorString();
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();
    if (timed_out || error == QNetworkReply::TimeoutError)
        throw HttpRequestError(HttpRequestError::Kind::Timeout, QStringLiteral("Request timed out"), 0, uploaded);
    throw HttpRequestError(HttpRequestError::Kind::Network, error_text, 0, uploaded);
}

// A badly formed key is turned down without a request. HttpRequestError is caught and given back
// as text.
std::pair<bool, QString> SendGridClient::test_connection() {
    if (!is_configured())
        return {false, QStringLiteral("API key not configured or invalid format")};
    try {
        const HttpResponse response = request("GET", QStringLiteral("/user/profile"));
        if (response.status_code == 200)
            return {true, QStringLiteral("Connection successful")};
        if (response.status_code == 401)
            return {false, QStringLiteral("Authentication failed - invalid API key")};
        return {false, QStringLiteral("API returned status %1").arg(response.status_code)};
    } catch (const HttpRequestError& e) {
        if (e.is_timeout())
            return {false, QStringLiteral("Connection timeout")};
        return {false, QStringLiteral("Connection error: ") + e.message()};
    }
}

HttpResponse SendGridClient::send_mail(const nlohmann::ordered_json& payload) {
    // Invalid UTF-8 is replaced in the output; by default dump() would throw on it.
    const std::string text = payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return SinglePost::post(config_, QStringLiteral("/mail/send"), QByteArray::fromStdString(text));
}

// False can mean that the setting is off or that the query failed; on failure the object is empty
// and the cause is only logged.
std::pair<bool, QJsonObject> SendGridClient::tracking_status(const QString& setting) {
    try {
        const HttpResponse response = request("GET", QStringLiteral("/tracking_settings/") + setting);
        if (response.status_code == 200) {
            const QJsonObject data = QJsonDocument::fromJson(response.body).object();
            // A missing or non-boolean value counts as off.
            const bool enabled = data.value(QStringLiteral("enabled")).toBool(false);
            logger.info(QStringLiteral("SendGrid %1 status: %2 (data: %3)")
                            .arg(setting, enabled ? QStringLiteral("True") : QStringLiteral("False"), compact(data)));
            return {enabled, data};
        }
        logger.warning(QStringLiteral("Failed to get %1 status: %2 - %3")
                           .arg(setting)
                           .arg(response.status_code)
                           .arg(response.text()));
    } catch (const HttpRequestError& e) {
        logger.error(QStringLiteral("Error getting %1 status: %2").arg(setting, e.message()));
    }
    return {false, QJsonObject()};
}

std::pair<bool, QJsonObject> SendGridClient::get_subscription_tracking_status() {
    return tracking_status(QStringLiteral("subscription"));
}

std::pair<bool, QJsonObject> SendGridClient::get_click_tracking_status() {
    return tracking_status(QStringLiteral("click"));
}

std::pair<bool, QJsonObject> SendGridClient::get_open_tracking_status() {
    return tracking_status(QStringLiteral("open"));
}

// Throws for a status outside 200 to 299, so callers can tell a refusal from an empty list. A body
// that does not hold a JSON array gives an empty array.
QJsonArray SendGridClient::get_list(const QString& path) {
    const HttpResponse response = request("GET", path);
    if (response.status_code < 200 || response.status_code >= 300)
        throw HttpRequestError(HttpRequestError::Kind::Status,
                               QStringLiteral("HTTP %1: %2").arg(response.status_code).arg(response.text()),
                               response.status_code);
    return QJsonDocument::fromJson(response.body).array();
}

QJsonArray SendGridClient::get_suppression_bounces() {
    return get_list(QStringLiteral("/suppression/bounces"));
}

QJsonArray SendGridClient::get_suppression_unsubscribes() {
    return get_list(QStringLiteral("/suppression/unsubscribes"));
}

} // namespace brevlon
