#pragma once

namespace brevlon {

// Lifetimes of cached entries, in seconds.
struct CacheConfig {
    int default_ttl_seconds = 300;
    int campaign_metrics_ttl_seconds = 300;
    int dashboard_summary_ttl_seconds = 60;
};

} // namespace brevlon
