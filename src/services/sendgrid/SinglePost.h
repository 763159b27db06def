#pragma once

#include "services/sendgrid/ClientConfig.h"
#include "services/sendgrid/HttpResponse.h"

#include <QByteArray>
#include <QString>

namespace brevlon {

// One POST on a connection of its own, never sent a second time: a mail send
// the provider may already have taken must not be posted again by the HTTP
// layer when the connection drops before the answer (Qt's network access
// does that on its own).
class SinglePost {
  public:
    // The answer, whatever its status. Throws HttpRequestError when none
    // came; handed_over() then tells whether the whole request had gone out.
    static HttpResponse post(const ClientConfig& config, const QString& path, const QByteArray& body);
};

} // namespace brevlon
