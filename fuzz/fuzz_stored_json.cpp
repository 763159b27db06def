// JSON texts the application stores and reads back later: a rate limiter's
// saved state, an event's payload, a segment rule's value and a cached
// metrics entry. The first byte picks the kind; the rest is the stored text.
#include "FuzzSupport.h"
#include "analytics/CampaignMetrics.h"
#include "analytics/DashboardSummary.h"
#include "models/EmailEvent.h"
#include "models/JsonText.h"
#include "models/SegmentRule.h"
#include "models/ValidationError.h"
#include "services/segmentation/PreparedRule.h"
#include "services/segmentation/RuleComparator.h"
#include "services/sending/RateLimiter.h"
#include "utils/DateTimeText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

using namespace brevlon;

namespace {

// As the settings store reads it back and the limiter's store restores it.
void rate_limiter_state(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QVariantMap saved = document.object().toVariantMap();
    const std::optional<QDateTime> reset = from_db_text(saved.value(QStringLiteral("reset_date")).toString());
    RateLimiter limiter(100);
    limiter.restore_state(saved.value(QStringLiteral("sent_count")).toInt(), reset.value_or(QDateTime()));
    limiter.get_status();
    limiter.can_send();
}

void event_payload(const QByteArray& text) {
    nlohmann::ordered_json payload;
    try {
        payload = JsonText::parse(QString::fromUtf8(text));
    } catch (const nlohmann::json::exception&) {
        // What its readers catch: a parse error, or a number too large.
        return;
    }
    JsonText::to_variant(payload);
    try {
        EmailEvent::from_sendgrid_webhook(payload, 1);
    } catch (const ValidationError&) {
    }
}

void rule_value(const QByteArray& text) {
    SegmentRule rule;
    rule.set_value_json(QString::fromUtf8(text));
    const PreparedRule prepared(rule);
    if (!prepared.decode_error.isEmpty())
        return;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
    const RuleValue actuals[] = {RuleValue(),
                                 RuleValue::boolean(true),
                                 RuleValue::integer(42),
                                 RuleValue::real(-0.5),
                                 RuleValue::text(QStringLiteral("ada@example.org")),
                                 RuleValue::date_time(now.addDays(-3)),
                                 RuleValue::text_list({QStringLiteral("a"), QStringLiteral("b")})};
    // The evaluator turns any exception of a comparison into "no match".
    for (int op = 0; op <= static_cast<int>(SegmentOperator::NOT_IN_LIST); ++op)
        for (const RuleValue& actual : actuals) {
            try {
                RuleComparator::compare(static_cast<SegmentOperator>(op), actual, prepared.expected, now);
            } catch (const std::exception&) {
            }
        }
}

void metrics_cache(const QByteArray& text) {
    const nlohmann::ordered_json data =
        nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (data.is_discarded())
        return;
    // The cache reader treats std::invalid_argument as a damaged entry.
    try {
        CampaignMetrics::from_json(data);
    } catch (const std::invalid_argument&) {
    }
    try {
        DashboardSummary::from_json(data);
    } catch (const std::invalid_argument&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_logging();
    if (size == 0)
        return 0;
    const QByteArray text = fuzz::bytes(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        rate_limiter_state(text);
        break;
    case 1:
        event_payload(text);
        break;
    case 2:
        rule_value(text);
        break;
    default:
        metrics_cache(text);
        break;
    }
    return 0;
}
