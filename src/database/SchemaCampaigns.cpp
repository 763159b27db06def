/*
 * Supplies the part of the schema that holds templates, campaigns and what happened to each mail
 * sent. SchemaDefinition::create_statements puts this list between the mailing list group and the
 * segment group, and within it every table comes before its own indexes, because CREATE INDEX
 * fails on a table that does not exist. The foreign keys decide what a delete takes along, and
 * SQLite applies them only on connections where foreign key enforcement is on. IF NOT EXISTS looks
 * at the name alone: editing a column here leaves a table that already exists in a database as it
 * was.
 */
#include "database/SchemaDefinition.h"

namespace brevlon {

// email_templates, campaigns, delivery_logs, email_events, unsubscribe_tokens, audit_logs.
QStringList SchemaDefinition::campaign_statements() {
    // A campaign takes its delivery logs, events and tokens with it. A deleted subscriber's
    // delivery logs and tokens go too, but the events stay with subscriber_id NULL, which is why
    // that column is nullable there. A template still used by a campaign cannot be deleted, as
    // template_id has no ON DELETE action; a deleted segment just clears segment_id. audit_logs
    // has no foreign key, so its entries outlast the records they name. UNIQUE (sg_event_id) still
    // admits many rows with NULL. An index on (category, is_active) cannot be searched by
    // is_active alone, hence the separate one.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS email_templates (" BREVLON_COMMON_COLUMNS
                       "name VARCHAR(255) NOT NULL, category VARCHAR(50) NOT NULL, description TEXT, "
                       "subject_template VARCHAR(998) NOT NULL, preview_text VARCHAR(255), html_body TEXT NOT NULL, "
                       "thumbnail_path VARCHAR(500), is_builtin BOOLEAN NOT NULL, is_active BOOLEAN NOT NULL, "
                       "PRIMARY KEY (id))"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ix_email_templates_name ON email_templates (name)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_email_templates_category ON email_templates (category)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_email_templates_is_active ON email_templates (is_active)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_templates_category_active ON email_templates (category, is_active)"),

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

        // The UNIQUE constraint on sg_event_id and the plain idx_events_sg_event both exist on purpose.
        QStringLiteral("CREATE TABLE IF NOT EXISTS email_events (" BREVLON_COMMON_COLUMNS
                       "campaign_id INTEGER NOT NULL, subscriber_id INTEGER, event_type VARCHAR(30) NOT NULL, "
                       "event_timestamp DATETIME NOT NULL, email VARCHAR(255) NOT NULL, sg_event_id VARCHAR(100), "
                       "sg_message_id VARCHAR(100), url TEXT, user_agent VARCHAR(500), ip VARCHAR(45), "
                       "bounce_type VARCHAR(20), bounce_reason TEXT, raw_payload TEXT, PRIMARY KEY (id), "
                       "UNIQUE (sg_event_id), "
                       "FOREIGN KEY(campaign_id) REFERENCES campaigns (id) ON DELETE CASCADE, "
                       "FOREIGN KEY(subscriber_id) REFERENCES subscribers (id) ON DELETE SET NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_email_events_campaign_id ON email_events (campaign_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_email_events_subscriber_id ON email_events (subscriber_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_email_events_event_type ON email_events (event_type)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_email_events_event_timestamp ON email_events (event_timestamp)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_email_events_email ON email_events (email)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_email_events_sg_message_id ON email_events (sg_message_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_events_campaign_type ON email_events (campaign_id, event_type)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_events_campaign_timestamp ON email_events (campaign_id, event_timestamp)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_events_type_timestamp ON email_events (event_type, event_timestamp)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_events_subscriber_type ON email_events (subscriber_id, event_type)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_events_sg_event ON email_events (sg_event_id)"),

        QStringLiteral("CREATE TABLE IF NOT EXISTS unsubscribe_tokens (" BREVLON_COMMON_COLUMNS
                       "subscriber_id INTEGER NOT NULL, campaign_id INTEGER NOT NULL, token VARCHAR(64) NOT NULL, "
                       "used_at DATETIME, ip_address VARCHAR(45), user_agent VARCHAR(500), PRIMARY KEY (id), "
                       "FOREIGN KEY(subscriber_id) REFERENCES subscribers (id) ON DELETE CASCADE, "
                       "FOREIGN KEY(campaign_id) REFERENCES campaigns (id) ON DELETE CASCADE)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ix_unsubscribe_tokens_subscriber_id ON unsubscribe_tokens (subscriber_id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ix_unsubscribe_tokens_campaign_id ON unsubscribe_tokens (campaign_id)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ix_unsubscribe_tokens_token ON unsubscribe_tokens (token)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_unsub_subscriber_campaign ON unsubscribe_tokens "
                       "(subscriber_id, campaign_id)"),

        QStringLiteral("CREATE TABLE IF NOT EXISTS audit_logs (" BREVLON_COMMON_COLUMNS
                       "action_type VARCHAR(50) NOT NULL, affected_table VARCHAR(100) NOT NULL, "
                       "affected_record_id INTEGER, details TEXT NOT NULL, timestamp DATETIME NOT NULL, "
                       "user_context VARCHAR(255), PRIMARY KEY (id))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_audit_logs_action_type ON audit_logs (action_type)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_audit_logs_timestamp ON audit_logs (timestamp)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_table_record ON audit_logs "
                       "(affected_table, affected_record_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_type_timestamp ON audit_logs (action_type, timestamp)"),
    };
}

} // namespace brevlon
