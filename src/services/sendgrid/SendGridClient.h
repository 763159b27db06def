#pragma once

#include "services/sendgrid/ClientConfig.h"
#include "services/sendgrid/HttpResponse.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

class QNetworkAccessManager;

namespace brevlon {

// Thin client for the provider's v3 Web API. Requests block the calling
// thread (a local event loop runs until the answer or the time-out). Each
// calling thread gets its own network manager, kept for connection reuse;
// calls from several threads at once are safe.
class SendGridClient {
  public:
    explicit SendGridClient(ClientConfig config);
    ~SendGridClient();
    SendGridClient(const SendGridClient&) = delete;
    SendGridClient& operator=(const SendGridClient&) = delete;

    const ClientConfig& config() const { return config_; }
    // The key is set and has the provider's "XX." prefix.
    bool is_configured() const;

    std::pair<bool, QString> test_connection();
    // The answer as received; throws HttpRequestError on time-out or network failure.
    HttpResponse send_mail(const nlohmann::ordered_json& payload);

    // (enabled, settings object); never throw.
    std::pair<bool, QJsonObject> get_subscription_tracking_status();
    std::pair<bool, QJsonObject> get_click_tracking_status();
    std::pair<bool, QJsonObject> get_open_tracking_status();

    // Throw HttpRequestError on an error status or a network failure.
    QJsonArray get_suppression_bounces();
    QJsonArray get_suppression_unsubscribes();

    // Any request below the base endpoint with the client's headers.
    // Throws HttpRequestError on time-out or network failure.
    HttpResponse request(const QByteArray& verb, const QString& path, const QByteArray& body = QByteArray());

    void close();

  private:
    struct ManagerPool;
    QNetworkAccessManager* manager_for_current_thread();
    std::pair<bool, QJsonObject> tracking_status(const QString& setting);
    QJsonArray get_list(const QString& path);

    ClientConfig config_;
    std::shared_ptr<ManagerPool> pool_;
};

} // namespace brevlon
