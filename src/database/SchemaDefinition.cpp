#include "database/SchemaDefinition.h"

namespace brevlon {

// Common columns of every table; no DEFAULT clauses (the program sets defaults).

QStringList SchemaDefinition::table_names() {
    return {QStringLiteral("subscribers"),
            QStringLiteral("tags"),
            QStringLiteral("email_templates"),
            QStringLiteral("segments"),
            QStringLiteral("campaigns"),
            QStringLiteral("delivery_logs"),
            QStringLiteral("email_events"),
            QStringLiteral("unsubscribe_tokens"),
            QStringLiteral("audit_logs"),
            QStringLiteral("scheduled_campaigns"),
            QStringLiteral("schedule_execution_history"),
            QStringLiteral("segment_rules"),
            QStringLiteral("segment_memberships"),
            QStringLiteral("metrics_cache")};
}

QStringList SchemaDefinition::create_statements() {
    return mailing_list_statements() + campaign_statements() + segment_and_schedule_statements();
}

QStringList SchemaDefinition::mailing_list_statements() {
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS subscribers (" BREVLON_COMMON_COLUMNS
                       "email VARCHAR(255) NOT NULL, name VARCHAR(255), tags VARCHAR(1000), "
                       "consent_given BOOLEAN NOT NULL, consent_date DATETIME, PRIMARY KEY (id))"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ix_subscribers_email ON subscribers (email)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_subscribers_consent ON subscribers (consent_given)"),
        // Covers the consented condition (given and dated), so the status bar's count reads the index alone.
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_subscribers_consent_dated ON subscribers (consent_given, "
                       "consent_date)"),

        QStringLiteral("CREATE TABLE IF NOT EXISTS tags (" BREVLON_COMMON_COLUMNS
                       "name VARCHAR(50) NOT NULL, description VARCHAR(255), color VARCHAR(7), "
                       "usage_count INTEGER NOT NULL, PRIMARY KEY (id))"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ix_tags_name ON tags (name)"),

    };
}

} // namespace brevlon
