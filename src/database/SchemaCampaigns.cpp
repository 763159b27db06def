#include "database/SchemaDefinition.h"

namespace brevlon {

// campaigns, delivery_logs, email_events, email_templates, unsubscribe_tokens, audit_logs.
QStringList SchemaDefinition::campaign_statements() {
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS campaigns (" BREVLON_COMMON_COLUMNS
                       "name VARCHAR(255) NOT NULL, subject VARCHAR(998) NOT NULL, body TEXT NOT NULL, "
                       "content_data TEXT, sendgrid_template_id VARCHAR(100), template_id INTEGER, "
                       "segment_id INTEGER, from_email VARCHAR(255), from_name VARCHAR(255), "
                       "scheduled_for DATETIME, sent_at DATETIME, status VARCHAR(20) NOT NULL, PRIMARY KEY (id), "
                       "FOREIGN KEY(template_id) REFERENCES email_templates (id), "
                       "FOREIGN KEY(segment_id) REFERENCES segments (id) ON DELETE SET NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_campaigns_scheduled_for ON campaigns (scheduled_for)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_campaigns_status ON campaigns (status)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_campaigns_status_scheduled ON campaigns (status, scheduled_for)"),

        QStringLiteral("CREATE TABLE IF NOT EXISTS delivery_logs (" BREVLON_COMMON_COLUMNS
                       "campaign_id INTEGER NOT NULL, subscriber_id INTEGER NOT NULL, "
                       "sendgrid_message_id VARCHAR(100), status VARCHAR(20) NOT NULL, timestamp DATETIME NOT NULL, "
                       "error_message TEXT, PRIMARY KEY (id), "
                       "FOREIGN KEY(campaign_id) REFERENCES campaigns (id) ON DELETE CASCADE, "
                       "FOREIGN KEY(subscriber_id) REFERENCES subscribers (id) ON DELETE CASCADE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_delivery_logs_campaign_id ON delivery_logs (campaign_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_delivery_logs_subscriber_id ON delivery_logs (subscriber_id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ix_delivery_logs_sendgrid_message_id ON delivery_logs (sendgrid_message_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_delivery_logs_status ON delivery_logs (status)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_deliverylogs_campaign_status ON delivery_logs (campaign_id, status)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_deliverylogs_campaign_subscriber ON delivery_logs "
                       "(campaign_id, subscriber_id)"),
    };
}

} // namespace brevlon
