#pragma once

#include <QString>

#include <memory>

namespace brevlon {

class RateLimiter;
class SettingsManager;

// Keeps a rate limiter's daily count in the settings store, so that a
// restart or a rebuilt services container does not forget today's sends.
class RateLimiterStore {
  public:
    // Restores the saved state under `name` and saves it after every recorded send.
    static void attach(RateLimiter& limiter, SettingsManager& settings, const QString& name);
};

} // namespace brevlon
