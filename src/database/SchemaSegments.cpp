#include "database/SchemaDefinition.h"

namespace brevlon {

// scheduled_campaigns, schedule_execution_history, segments, segment_rules, segment_memberships, metrics_cache.
QStringList SchemaDefinition::segment_and_schedule_statements() {
    return {};
}

} // namespace brevlon
