/*
 * Supplies the part of the schema for planned sending, subscriber segments and cached metrics.
 * SchemaDefinition::create_statements appends it last, so campaigns and subscribers, which these
 * tables refer to, have been declared by then. Inside the list each table is followed by its own
 * indexes and must stay ahead of them. The common columns macro ends in a comma, so at least one
 * more column has to follow it in every table that uses it.
 */
#include "database/SchemaDefinition.h"

namespace brevlon {

// scheduled_campaigns, schedule_execution_history, segments, segment_rules, segment_memberships, metrics_cache.
QStringList SchemaDefinition::segment_and_schedule_statements() {
    // Deletes run down a chain: removing a campaign removes its schedules, and each schedule its
    // execution history. Removing a segment removes its rules and memberships, and removing a
    // subscriber the memberships that name them. The column called order is quoted because ORDER
    // is an SQL keyword, and queries must quote it too. In segments, subscriber_count and
    // last_calculated_at may be NULL, so a segment can be stored before it has been counted. The
    // indexes on segment_memberships and metrics_cache speed up lookups and do not enforce
    // uniqueness; only the one on segments.name does.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS scheduled_campaigns (" BREVLON_COMMON_COLUMNS
                       "campaign_id INTEGER NOT NULL, scheduled_time DATETIME NOT NULL, "
                       "timezone VARCHAR(50) NOT NULL, recurrence_type VARCHAR(20) NOT NULL, "
                       "status VARCHAR(20) NOT NULL, last_executed_at DATETIME, next_run_at DATETIME, "
                       "error_message TEXT, is_active BOOLEAN NOT NULL, PRIMARY KEY (id), "
                       "FOREIGN KEY(campaign_id) REFERENCES campaigns (id) ON DELETE CASCADE)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ix_scheduled_campaigns_campaign_id ON scheduled_campaigns (campaign_id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ix_scheduled_campaigns_scheduled_time ON scheduled_campaigns (scheduled_time)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_scheduled_campaigns_status ON scheduled_campaigns (status)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ix_scheduled_campaigns_next_run_at ON scheduled_campaigns (next_run_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_scheduled_status_time ON scheduled_campaigns "
                       "(status, scheduled_time)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_scheduled_next_run ON scheduled_campaigns (is_active, next_run_at)"),

        QStringLiteral("CREATE TABLE IF NOT EXISTS schedule_execution_history (" BREVLON_COMMON_COLUMNS
                       "scheduled_campaign_id INTEGER NOT NULL, executed_at DATETIME NOT NULL, "
                       "status VARCHAR(20) NOT NULL, duration_ms INTEGER, error_message TEXT, "
                       "emails_sent INTEGER NOT NULL, PRIMARY KEY (id), "
                       "FOREIGN KEY(scheduled_campaign_id) REFERENCES scheduled_campaigns (id) ON DELETE CASCADE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_schedule_execution_history_scheduled_campaign_id "
                       "ON schedule_execution_history (scheduled_campaign_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_schedule_execution_history_executed_at "
                       "ON schedule_execution_history (executed_at)"),

        QStringLiteral("CREATE TABLE IF NOT EXISTS segments (" BREVLON_COMMON_COLUMNS
                       "name VARCHAR(255) NOT NULL, description TEXT, combine_operator VARCHAR(10) NOT NULL, "
                       "is_active BOOLEAN NOT NULL, subscriber_count INTEGER, last_calculated_at DATETIME, "
                       "PRIMARY KEY (id))"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ix_segments_name ON segments (name)"),

        QStringLiteral("CREATE TABLE IF NOT EXISTS segment_rules (" BREVLON_COMMON_COLUMNS
                       "segment_id INTEGER NOT NULL, field VARCHAR(50) NOT NULL, operator VARCHAR(30) NOT NULL, "
                       "value_json TEXT, \"order\" INTEGER NOT NULL, PRIMARY KEY (id), "
                       "FOREIGN KEY(segment_id) REFERENCES segments (id) ON DELETE CASCADE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_segment_rules_segment_id ON segment_rules (segment_id)"),

        QStringLiteral("CREATE TABLE IF NOT EXISTS segment_memberships (" BREVLON_COMMON_COLUMNS
                       "segment_id INTEGER NOT NULL, subscriber_id INTEGER NOT NULL, added_at DATETIME NOT NULL, "
                       "PRIMARY KEY (id), "
                       "FOREIGN KEY(segment_id) REFERENCES segments (id) ON DELETE CASCADE, "
                       "FOREIGN KEY(subscriber_id) REFERENCES subscribers (id) ON DELETE CASCADE)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ix_segment_memberships_segment_id ON segment_memberships (segment_id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ix_segment_memberships_subscriber_id ON segment_memberships (subscriber_id)"),

        QStringLiteral("CREATE TABLE IF NOT EXISTS metrics_cache (" BREVLON_COMMON_COLUMNS
                       "cache_type VARCHAR(50) NOT NULL, cache_key VARCHAR(100) NOT NULL, cache_data TEXT NOT NULL, "
                       "expires_at DATETIME NOT NULL, PRIMARY KEY (id))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_metrics_cache_cache_type ON metrics_cache (cache_type)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_metrics_cache_cache_key ON metrics_cache (cache_key)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_metrics_cache_expires_at ON metrics_cache (expires_at)"),
    };
}

} // namespace brevlon
