/*
 * Fetches message activity and reshapes it for event storage. The poll methods differ only in the
 * query and limit they pass on; get() sends the query, turns refusals and failures into error
 * texts and the access_denied flag, and parses the messages. A caller checks ok() on the result,
 * then hands the messages to convert_to_event_payloads, which is static and needs no connection.
 * Payload ids are built from message data and never from the time of the poll, which is what lets
 * a repeated poll produce the same ids.
 */
#include "services/sendgrid/ActivityPoller.h"

#include "models/JsonText.h"
#include "services/sendgrid/HttpRequestError.h"
#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QUrl>

#include <algorithm>
#include <map>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.sendgrid.activity_poller"));

const QStringList PLAN_LINES{QStringLiteral("Activity API access denied. This API requires:"),
                             QStringLiteral("- SendGrid Essentials/Pro with 'Email Activity Feed' add-on, OR"),
                             QStringLiteral("- SendGrid Premier plan")};

QString quoted(const QString& value) {
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// The "message" texts of the body's "errors" array; null when the body is not such an object.
std::optional<QStringList> error_messages(const QByteArray& body) {
    // With exceptions turned off, a broken body gives a discarded value, which has to be tested
    // before anything else is asked of it.
    const auto json = nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    // The value is const, and indexing a const object requires the key to exist, so contains()
    // comes before each lookup.
    if (json.is_discarded() || !json.is_object() || !json.contains("errors") || !json["errors"].is_array())
        return std::nullopt;
    QStringList messages;
    for (const auto& error : json["errors"])
        if (error.is_object() && error.contains("message") && error["message"].is_string())
            messages << QString::fromStdString(error["message"].get<std::string>());
    return messages;
}

// The body is filled in last, so a percent marker inside it is not taken for a placeholder.
QString status_error(const HttpResponse& response) {
    return QStringLiteral("API error: %1 - %2").arg(response.status_code).arg(response.text());
}

// Seconds since the epoch, with fraction.
double epoch_seconds(const QDateTime& time) {
    return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
}

// Picks the event name for a message's summary, ignoring case. Statuses outside the known ones,
// including the default "unknown", count as processed.
QString payload_event(const QString& status) {
    const QString lower = status.toLower();
    if (lower == QLatin1String("delivered") || lower == QLatin1String("bounce") || lower == QLatin1String("open") ||
        lower == QLatin1String("click"))
        return lower;
    if (lower == QLatin1String("not_delivered"))
        return QStringLiteral("dropped");
    return QStringLiteral("processed");
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

bool is_bounce_type(const std::string& type) {
    return type == "hard" || type == "soft" || type == "blocked";
}

// Reason and, for bounces, a known bounce type, copied from an event element.
void copy_reason(const nlohmann::ordered_json& element, nlohmann::ordered_json& payload) {
    if (const auto it = element.find("reason"); it != element.end() && it->is_string())
        payload["reason"] = *it;
    // The first key holding hard, soft or blocked wins, so bounce_type goes before type. A "type"
    // with some other text is not copied.
    for (const char* key : {"bounce_type", "type"})
        if (const auto it = element.find(key);
            it != element.end() && it->is_string() && is_bounce_type(it->get<std::string>())) {
            payload["type"] = *it;
            break;
        }
}

} // namespace

// Only the configuration is taken over, so closing this poller leaves the network managers of the
// client passed in alone.
ActivityPoller::ActivityPoller(const SendGridClient& client)
    : client_(std::make_unique<SendGridClient>(client.config())) {}

ActivityPoller::~ActivityPoller() {
    close();
}

void ActivityPoller::close() {
    if (client_)
        client_->close();
}

PollResult ActivityPoller::get(const QString& query, int limit) {
    PollResult result;
    // A limit of 0 becomes 1 and 5000 becomes 1000. The clamped value is stored because the
    // has_more test and the callers' messages must use the number really asked for.
    result.limit = std::clamp(limit, 1, MAX_LIMIT);
    QString path = QStringLiteral("/messages?limit=%1").arg(result.limit);
    if (!query.isEmpty())
        path += QStringLiteral("&query=") + QString::fromLatin1(QUrl::toPercentEncoding(query));
    // Logs the text, makes it the sole error and returns a copy of the result. Flags such as
    // access_denied must therefore be set before the call.
    auto fail = [&result](const QString& error, bool warning = false) {
        (warning ? logger.warning(error) : logger.error(error));
        result.errors = {error};
        return result;
    };
    HttpResponse response;
    try {
        response = client_->request("GET", path);
    } catch (const HttpRequestError& e) {
        if (e.is_timeout())
            return fail(QStringLiteral("Request timed out"));
        return fail(QStringLiteral("Request failed: ") + e.message());
    }
    switch (response.status_code) {
    case 200:
        break;
    case 401:
        result.access_denied = true;
        return fail(QStringLiteral("Authentication failed - check API key"));
    case 403:
        result.access_denied = true;
        return fail(PLAN_LINES.join(QLatin1Char('\n')));
    case 429:
        return fail(QStringLiteral("Rate limited - try again later"), true);
    // A 400 can also mean that the plan lacks the API, which shows only in the message texts: one
    // that mentions authorization is treated like a 403. A body without an errors array is
    // reported as received.
    case 400: {
        const std::optional<QStringList> messages = error_messages(response.body);
        if (!messages)
            return fail(status_error(response));
        for (const QString& message : *messages)
            if (message.contains(QStringLiteral("authorization"), Qt::CaseInsensitive)) {
                result.access_denied = true;
                return fail(
                    (PLAN_LINES + QStringList{QStringLiteral("Free tier does not include Activity API access.")})
                        .join(QLatin1Char('\n')));
            }
        return fail(QStringLiteral("API error: ") + messages->join(QStringLiteral(", ")));
    }
    default:
        return fail(status_error(response));
    }

    const auto json = nlohmann::ordered_json::parse(response.body.constData(),
                                                    response.body.constData() + response.body.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return fail(QStringLiteral("Request failed: the answer is not a JSON object"));
    const auto messages = json.find("messages");
    // Counts the elements as received, before any are dropped. With a limit of 100 and 100
    // elements of which 2 are unreadable, total_count is 98 but has_more is still true.
    size_t raw_count = 0;
    if (messages != json.end() && messages->is_array()) {
        raw_count = messages->size();
        for (const auto& element : *messages) {
            // Only an element that is not an object fails here; it is logged and skipped, and the
            // rest of the answer is kept.
            if (std::optional<ActivityMessage> message = ActivityMessage::from_json(element))
                result.messages.push_back(std::move(*message));
            else
                logger.warning(
                    QStringLiteral("Failed to parse message: %1").arg(QString::fromStdString(element.dump())));
        }
    }
    result.total_count = static_cast<int>(result.messages.size());
    result.has_more = raw_count >= static_cast<size_t>(result.limit);
    logger.info(QStringLiteral("Polled %1 messages from Activity API").arg(result.total_count));
    return result;
}

PollResult ActivityPoller::poll_recent_activity(int limit, const QString& from_email, const QString& to_email) {
    QStringList terms;
    if (!from_email.isEmpty())
        terms << QStringLiteral("from_email=") + quoted(from_email);
    if (!to_email.isEmpty())
        terms << QStringLiteral("to_email=") + quoted(to_email);
    // Without addresses the joined text is empty, and get() then leaves the query parameter out.
    return get(terms.join(QStringLiteral(" AND ")), limit);
}

PollResult ActivityPoller::poll_campaign_activity(const QString& from_email, std::optional<QDateTime> since,
                                                  int limit) {
    // Converted to UTC before the date is taken: 01:00 on 3 May at +02:00 is still 2 May in UTC,
    // so the search starts on 2 May.
    const QDateTime from = since.value_or(utc_now().addSecs(-24 * 3600)).toUTC();
    // The upper date lies far ahead to leave the range open at its end. Passing the values to
    // arg() together replaces the markers in one pass, so a percent sign in the address cannot be
    // mistaken for one.
    return get(QStringLiteral("from_email=%1 AND last_event_time BETWEEN TIMESTAMP %2 AND TIMESTAMP %3")
                   .arg(quoted(from_email), quoted(from.date().toString(QStringLiteral("yyyy-MM-dd"))),
                        quoted(QStringLiteral("2099-12-31"))),
               limit);
}

// With a limit of 1, a found message also sets has_more, since a single element fills the limit.
PollResult ActivityPoller::poll_message_events(const QString& message_id) {
    return get(QStringLiteral("msg_id=") + quoted(message_id), 1);
}

std::vector<nlohmann::ordered_json>
ActivityPoller::convert_to_event_payloads(const std::vector<ActivityMessage>& messages, qint64 campaign_id) {
    Q_UNUSED(campaign_id);
    std::vector<nlohmann::ordered_json> payloads;
    // Read once, so payloads that lack a time of their own share one timestamp within a call.
    const double now = epoch_seconds(utc_now());
    for (const ActivityMessage& message : messages) {
        const std::string msg_id = utf8(message.msg_id);
        const double last_time = message.last_event_time ? epoch_seconds(*message.last_event_time) : now;
        auto payload = [&](const std::string& event, const std::string& event_id, double time) {
            return nlohmann::ordered_json{{"event", event},
                                          {"email", utf8(message.to_email)},
                                          {"sg_message_id", msg_id},
                                          {"sg_event_id", event_id},
                                          {"timestamp", time}};
        };

        // Counts how often each event name is listed. Both the summary and the opens and clicks
        // added at the end depend on it.
        std::map<std::string, qint64> listed;
        for (const auto& element : message.events)
            if (element.is_object() && element.contains("event_name") && element["event_name"].is_string())
                ++listed[element["event_name"].get<std::string>()];

        const std::string summary_event = utf8(payload_event(message.status));
        // Indexing the map creates a missing name with 0. The summary is then counted like a
        // listed event: status "open" with three opens and an empty list gives the summary plus
        // the ids ending in _2 and _3, three payloads in all.
        if (listed[summary_event] == 0) {
            nlohmann::ordered_json summary = payload(summary_event, "poll_" + msg_id + "_" + summary_event, last_time);
            payloads.push_back(std::move(summary));
            ++listed[summary_event];
        }

        for (const auto& element : message.events) {
            if (!element.is_object())
                continue;
            const auto name_it = element.find("event_name");
            const std::string name =
                name_it != element.end() && name_it->is_string() ? name_it->get<std::string>() : std::string("unknown");
            const auto processed = element.find("processed");
            const bool has_processed = processed != element.end() && !processed->is_null();
            // The id takes this text unparsed. Without a processed value the id ends in an
            // underscore and the timestamp stays at the time of the poll, so the id is the same in
            // a later poll though the timestamp differs.
            const std::string raw = has_processed ? utf8(JsonText::text_of(*processed)) : std::string();
            nlohmann::ordered_json event = payload(name, "poll_" + msg_id + "_" + name + "_" + raw, now);
            // Numbers pass through unchanged, and 2024-05-01T00:00:00Z becomes 1714521600. Text
            // that is not an ISO time is kept as it came.
            if (has_processed && processed->is_number())
                event["timestamp"] = *processed;
            else if (has_processed) {
                const std::optional<QDateTime> at = parse_iso_time(QString::fromStdString(raw));
                event["timestamp"] = at ? nlohmann::ordered_json(epoch_seconds(*at)) : *processed;
            }
            if (const auto url = element.find("url"); url != element.end())
                event["url"] = *url;
            if (const auto agent = element.find("http_user_agent"); agent != element.end())
                event["useragent"] = *agent;
            copy_reason(element, event);
            payloads.push_back(std::move(event));
        }

        // The list answer gives only counts for opens and clicks.
        for (const auto& [name, count] : {std::pair<std::string, qint64>{"open", message.opens_count},
                                          std::pair<std::string, qint64>{"click", message.clicks_count}}) {
            // Numbering continues after the events already emitted: with two listed opens and a
            // count of 5, the ids ending in _3, _4 and _5 are added. A count no higher than the
            // listed number adds nothing.
            for (qint64 k = listed[name] + 1; k <= count; ++k)
                payloads.push_back(payload(name, "poll_" + msg_id + "_" + name + "_" + std::to_string(k), last_time));
        }
    }
    return payloads;
}

} // namespace brevlon
