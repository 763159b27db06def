/*
 * Draws random outcomes for each sent log, shapes them as provider payloads and hands them to
 * EventSyncService, which stores the events and moves the logs. A campaign's payloads are all
 * drawn before the first is processed, so the per-type counters tell what was drawn and
 * sync_result what the sync made of it. The "sim_" prefix of the event ids is what has_real_events
 * and reset_simulation rely on to tell simulated rows from others.
 */
#include "services/events/EventSimulator.h"

#include "utils/DateTimeText.h"
#include "utils/Logger.h"

#include <QRandomGenerator>
#include <QThread>
#include <QUuid>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.events.event_simulator"));

const char* const USER_AGENTS[] = {
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 14_0 like Mac OS X) AppleWebKit/605.1.15",
    "Mozilla/5.0 (Linux; Android 11; SM-G991B) AppleWebKit/537.36",
    "Mozilla/5.0 (iPad; CPU OS 14_0 like Mac OS X) AppleWebKit/605.1.15",
};
const char* const LINKS[] = {
    "https://www.example.org/donate",
    "https://www.example.org/events",
    "https://www.example.org/newsletter/december",
    "https://www.example.org/volunteer",
    "https://www.example.org/contact",
};
const char* const BOUNCE_REASONS[] = {"550 User unknown", "550 Mailbox not found", "552 Mailbox full",
                                      "550 Host not found"};
const char* const BOUNCE_TYPES[] = {"hard", "soft", "blocked"};

// The simulated events' ids, as an SQL condition on the alias `e`.
const QString SIMULATED = QStringLiteral("e.sg_event_id LIKE 'sim\\_%' ESCAPE '\\'");

// The global generator is seeded by Qt, so two runs over the same logs give different events.
QRandomGenerator& rng() {
    return *QRandomGenerator::global();
}

// generateDouble lies in [0, 1), so a chance of 0 never succeeds and a chance of 1 always does.
bool draw(double chance) {
    return rng().generateDouble() < chance;
}

// N is deduced from the array, so lists can grow without a separate count. bounded excludes its
// limit, which keeps the index within 0 to N - 1.
template <size_t N> const char* pick(const char* const (&values)[N]) {
    return values[rng().bounded(static_cast<quint32>(N))];
}

// Both ends are included: bounded leaves out its upper limit, hence high + 1, and between(1, 30)
// can return 30.
int between(int low, int high) {
    return static_cast<int>(rng().bounded(low, high + 1));
}

// Id128 gives 32 hex digits without braces or dashes; the first 16 follow the prefix, 20
// characters in all. The prefix must stay in step with the SQL conditions that look for it.
std::string event_id() {
    return "sim_" + QUuid::createUuid().toString(QUuid::Id128).left(16).toStdString();
}

std::string reader_ip() {
    return QStringLiteral("192.168.%1.%2").arg(between(1, 255)).arg(between(1, 255)).toStdString();
}

// Keeps the milliseconds as a fraction: 1500 ms becomes 1.5.
double epoch_seconds(const QDateTime& time) {
    return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

EventSimulator::EventSimulator(Session& session, SimulationConfig config)
    : session_(session), config_(config), logs_(session), sync_(session) {}

// A null answer becomes nullopt, and callers then make no event for that log.
std::optional<QString> EventSimulator::address_of(qint64 subscriber_id) {
    const QVariant email =
        session_.scalar(QStringLiteral("SELECT email FROM subscribers WHERE id = ?"), {subscriber_id});
    return email.isNull() ? std::nullopt : std::optional<QString>(email.toString());
}

// Every rate applies only to logs that got past the draws before it. With bounce and spam rates of
// 0, delivery 0.9, open 0.5 and click 0.2, a log is clicked with a chance of 0.9 * 0.5 * 0.2 =
// 0.09. A bounce or spam report ends the chain with that single event, and a failed delivery draw
// yields none.
std::vector<nlohmann::ordered_json> EventSimulator::events_for(const DeliveryLog& log, const SimulationConfig& config) {
    std::vector<nlohmann::ordered_json> out;
    const std::optional<QString> email = address_of(log.subscriber_id());
    if (!email)
        return out;
    // A log without a usable provider id gets one made from its own key, such as sim_42 for log
    // 42. reset_simulation rebuilds the same text in SQL to find the log again, so the two forms
    // must agree.
    const QString message_id = DeliveryLogMatcher::is_matchable(log.sendgrid_message_id())
                                   ? log.sendgrid_message_id()
                                   : QStringLiteral("sim_") + QString::number(*log.id());
    // Each call draws a new event id, so the events of one log do not look like duplicates to the
    // sync.
    auto payload = [&](const char* event, const QDateTime& at) {
        return nlohmann::ordered_json{{"event", event},
                                      {"email", email->toStdString()},
                                      {"sg_message_id", message_id.toStdString()},
                                      {"sg_event_id", event_id()},
                                      {"timestamp", epoch_seconds(at)}};
    };
    // Later times build on earlier ones to keep the events in order. A delivery after 10 s, an
    // open 5 minutes later and a click 20 s after that land at base plus 10, 310 and 330 s.
    const QDateTime base = utc_now();
    if (draw(config.bounce_rate)) {
        auto bounce = payload("bounce", base);
        bounce["type"] = pick(BOUNCE_TYPES);
        bounce["reason"] = pick(BOUNCE_REASONS);
        out.push_back(std::move(bounce));
        return out;
    }
    if (draw(config.spam_report_rate)) {
        out.push_back(payload("spamreport", base));
        return out;
    }
    if (!draw(config.delivery_rate))
        return out;
    const QDateTime delivered_at = base.addSecs(between(1, 30));
    auto delivered = payload("delivered", delivered_at);
    delivered["response"] = "250 OK";
    out.push_back(std::move(delivered));
    if (!draw(config.open_rate))
        return out;
    const QDateTime opened_at = delivered_at.addSecs(60 * between(5, 480));
    auto open = payload("open", opened_at);
    open["useragent"] = pick(USER_AGENTS);
    open["ip"] = reader_ip();
    out.push_back(std::move(open));
    if (!draw(config.click_rate))
        return out;
    auto click = payload("click", opened_at.addSecs(between(10, 300)));
    click["url"] = pick(LINKS);
    click["useragent"] = pick(USER_AGENTS);
    click["ip"] = reader_ip();
    out.push_back(std::move(click));
    return out;
}

SimulationResult EventSimulator::simulate_campaign_events(qint64 campaign_id,
                                                          const std::optional<SimulationConfig>& override_config) {
    // An override replaces the whole stored configuration; the two are not merged field by field.
    const SimulationConfig config = override_config.value_or(config_);
    SimulationResult result;
    // Logs that an earlier run moved on are no longer SENT and are not drawn again, while those
    // that drew no event come up once more.
    const std::vector<DeliveryLog> logs = logs_.get_campaign_logs_by_status(campaign_id, DeliveryStatus::SENT);
    if (logs.empty()) {
        logger.info(QStringLiteral("No SENT deliveries found for campaign %1").arg(campaign_id));
        return result;
    }
    result.total_emails = static_cast<qint64>(logs.size());
    logger.info(QStringLiteral("Simulating events for %1 emails in campaign %2").arg(logs.size()).arg(campaign_id));

    // Each payload travels with its log's id, so the sync need not search by message id.
    std::vector<std::pair<nlohmann::ordered_json, qint64>> payloads;
    qint64 index = 0;
    for (const DeliveryLog& log : logs) {
        for (nlohmann::ordered_json& payload : events_for(log, config)) {
            // The type is copied out here because the payload itself is moved into the list below.
            const std::string event = payload["event"].get<std::string>();
            if (event == "delivered")
                ++result.delivered;
            else if (event == "open")
                ++result.opened;
            else if (event == "click")
                ++result.clicked;
            else if (event == "bounce")
                ++result.bounced;
            else if (event == "spamreport" || event == "dropped")
                ++result.failed;
            payloads.emplace_back(std::move(payload), *log.id());
        }
        // Progress counts logs whose events have been drawn, including those that drew none; no
        // event has been stored at this point.
        if (progress_)
            progress_(++index, result.total_emails);
        // The pause blocks the calling thread once per log: 100 logs at 50 ms take at least 5
        // seconds.
        if (config.event_delay_ms > 0)
            QThread::msleep(static_cast<unsigned long>(config.event_delay_ms));
    }

    result.events_created = static_cast<qint64>(payloads.size());
    EventSyncResult synced;
    // The list keeps the order of drawing, so a log's delivery is processed before its open and
    // its click.
    for (const auto& [payload, log_id] : payloads)
        synced += sync_.process_event(payload, campaign_id, log_id);
    result.sync_result = synced;
    logger.info(QStringLiteral("Simulation complete: %1 delivered, %2 opened, %3 clicked, %4 bounced")
                    .arg(result.delivered)
                    .arg(result.opened)
                    .arg(result.clicked)
                    .arg(result.bounced));
    return result;
}

EventSyncResult EventSimulator::simulate_single_event(const DeliveryLog& log, const QString& event_type) {
    static const QStringList known{QStringLiteral("delivered"), QStringLiteral("open"), QStringLiteral("click"),
                                   QStringLiteral("bounce")};
    // An unlisted type, spamreport included, is refused before any query and returns a result with
    // all counts at 0.
    if (!known.contains(event_type)) {
        logger.warning(QStringLiteral("Unknown event type: %1").arg(event_type));
        return {};
    }
    const std::optional<QString> email = address_of(log.subscriber_id());
    // The log must already be stored, since its id serves both the fallback message id and the
    // sync call.
    if (!email || !log.id())
        return {};
    const QString message_id = DeliveryLogMatcher::is_matchable(log.sendgrid_message_id())
                                   ? log.sendgrid_message_id()
                                   : QStringLiteral("sim_") + QString::number(*log.id());
    nlohmann::ordered_json payload{{"event", event_type.toStdString()},
                                   {"email", email->toStdString()},
                                   {"sg_message_id", message_id.toStdString()},
                                   {"sg_event_id", event_id()},
                                   {"timestamp", epoch_seconds(utc_now())}};
    if (event_type == QLatin1String("delivered"))
        payload["response"] = "250 OK";
    else if (event_type == QLatin1String("bounce")) {
        payload["type"] = pick(BOUNCE_TYPES);
        payload["reason"] = pick(BOUNCE_REASONS);
    } else {
        // Only open and click reach this branch, as the list above admits just four types; both
        // carry reader details, and a click also its link.
        payload["useragent"] = pick(USER_AGENTS);
        payload["ip"] = reader_ip();
        if (event_type == QLatin1String("click"))
            payload["url"] = pick(LINKS);
    }
    return sync_.process_event(payload, log.campaign_id(), *log.id());
}

bool EventSimulator::has_real_events(qint64 campaign_id) {
    // The NULL test is needed because NOT over a NULL comparison is itself NULL, and an event
    // without an id would otherwise not count as real.
    return session_
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM email_events e WHERE e.campaign_id = ? AND "
                               "(e.sg_event_id IS NULL OR NOT (%1)))")
                    .arg(SIMULATED),
                {campaign_id})
        .toBool();
}

SimulationReset EventSimulator::reset_simulation(qint64 campaign_id) {
    SimulationReset reset;
    // A log goes back only when a simulated event names it and no real event
    // does (exactly, or with the provider's per-recipient suffix).
    reset.logs_reset = session_.execute(
        QStringLiteral(
            "UPDATE delivery_logs SET status = 'sent', error_message = NULL, updated_at = ? "
            "WHERE campaign_id = ? AND status NOT IN ('queued', 'sent') "
            "AND EXISTS (SELECT 1 FROM email_events e WHERE e.campaign_id = delivery_logs.campaign_id AND %1 "
            "AND (e.sg_message_id = 'sim_' || delivery_logs.id OR e.sg_message_id = "
            "delivery_logs.sendgrid_message_id)) "
            "AND NOT EXISTS (SELECT 1 FROM email_events e WHERE (e.sg_event_id IS NULL OR NOT (%1)) "
            "AND delivery_logs.sendgrid_message_id NOT IN ('', 'unknown') "
            "AND (e.sg_message_id = delivery_logs.sendgrid_message_id OR substr(e.sg_message_id, 1, "
            "length(delivery_logs.sendgrid_message_id) + 1) = delivery_logs.sendgrid_message_id || '.'))")
            .arg(SIMULATED),
        {utc_now(), campaign_id});
    // The escape makes the underscore literal; unescaped it would stand for any character, and an
    // id like "simple" would be deleted too.
    reset.events_removed = session_.execute(
        QStringLiteral("DELETE FROM email_events WHERE campaign_id = ? AND sg_event_id LIKE 'sim\\_%' ESCAPE '\\'"),
        {campaign_id});
    logger.info(QStringLiteral("Reset simulation of campaign %1: %2 simulated events removed, %3 logs back to sent")
                    .arg(campaign_id)
                    .arg(reset.events_removed)
                    .arg(reset.logs_reset));
    return reset;
}

} // namespace brevlon
