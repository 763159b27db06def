// The provider's answers: the message-activity list (read as the poller
// reads it, turned into event payloads and then into events as the sync
// does) and the mail-send answer's body.
#include "FuzzSupport.h"
#include "models/EmailEvent.h"
#include "models/JsonText.h"
#include "models/ValidationError.h"
#include "services/sendgrid/ActivityMessage.h"
#include "services/sendgrid/ActivityPoller.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

using namespace brevlon;

namespace {

void activity_answer(const QByteArray& body) {
    const auto json = nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return;
    std::vector<ActivityMessage> messages;
    const auto list = json.find("messages");
    if (list != json.end() && list->is_array())
        for (const auto& element : *list)
            if (std::optional<ActivityMessage> message = ActivityMessage::from_json(element))
                messages.push_back(std::move(*message));
            else
                JsonText::dump(element);
    for (const nlohmann::ordered_json& payload : ActivityPoller::convert_to_event_payloads(messages)) {
        try {
            const EmailEvent event = EmailEvent::from_sendgrid_webhook(payload, 1);
            JsonText::parse(event.raw_payload());
        } catch (const ValidationError&) {
        }
    }
}

void send_answer(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        QJsonDocument(document.object()).toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_logging();
    if (size == 0)
        return 0;
    // The first byte picks the answer; the rest is its body.
    const QByteArray body = fuzz::bytes(data + 1, size - 1);
    if (data[0] & 1)
        send_answer(body);
    else
        activity_answer(body);
    if (size < 64)
        parse_iso_time(QString::fromUtf8(body));
    return 0;
}
