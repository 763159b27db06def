#pragma once

#include "models/EnumValues.h"

namespace brevlon {

// What a metrics_cache row holds. DATE_RANGE_METRICS is declared for the
// table's readers; nothing writes it yet.
enum class CacheType { CAMPAIGN_METRICS, DASHBOARD_SUMMARY, DATE_RANGE_METRICS };

template <> struct EnumInfo<CacheType> {
    static constexpr std::array<const char*, 3> names{"campaign_metrics", "dashboard_summary", "date_range_metrics"};
};

} // namespace brevlon
