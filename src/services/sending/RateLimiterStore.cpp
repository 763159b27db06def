/*
 * Loads a limiter's saved count, then installs a listener that writes each new count back to the
 * settings.
 */
#include "services/sending/RateLimiterStore.h"

#include "services/SettingsManager.h"
#include "services/sending/RateLimiter.h"
#include "utils/DateTimeText.h"

namespace brevlon {

void RateLimiterStore::attach(RateLimiter& limiter, SettingsManager& settings, const QString& name) {
    const QVariantMap saved = settings.get_rate_limiter_state(name);
    if (!saved.isEmpty()) {
        const std::optional<QDateTime> reset = from_db_text(saved.value(QStringLiteral("reset_date")).toString());
        // An unreadable date is passed on as an invalid one, which makes restore_state() start
        // from zero.
        limiter.restore_state(saved.value(QStringLiteral("sent_count")).toInt(), reset.value_or(QDateTime()));
    }
    // The listener keeps this pointer, so the settings must outlive its use by the limiter.
    SettingsManager* store = &settings;
    limiter.set_state_listener([store, name](int sent, const QDateTime& reset_date) {
        store->set_rate_limiter_state(
            name, {{QStringLiteral("sent_count"), sent}, {QStringLiteral("reset_date"), to_db_text(reset_date)}});
        // Written through at once: a crash right after a send must not lose it.
        store->sync();
    });
}

} // namespace brevlon
