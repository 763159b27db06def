/*
 * Turns the stored batch size and rate limit into a BatchConfig, other fields keeping their
 * defaults.
 */
#include "services/sending/BatchConfig.h"

#include "services/SettingsManager.h"

namespace brevlon {

BatchConfig BatchConfig::from_settings(const SettingsManager& settings) {
    BatchConfig config;
    config.batch_size = settings.get_batch_size();
    config.max_per_second = settings.get_rate_limit();
    return config;
}

} // namespace brevlon
