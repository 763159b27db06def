/*
 * Names the tables, joins the three groups of CREATE statements into one list, and holds the
 * mailing list group itself. The lists are plain text, and nothing is executed here. A new table
 * needs an entry in table_names as well as a statement in one of the groups, since neither list is
 * derived from the other. Order matters inside a group: a table must come before the indexes and
 * triggers declared on it.
 */
#include "database/SchemaDefinition.h"

namespace brevlon {

// Common columns of every table; no DEFAULT clauses (the program sets defaults).

QStringList SchemaDefinition::table_names() {
    // The order follows the foreign keys: segments stands before campaigns because
    // campaigns.segment_id refers to it, and scheduled_campaigns before
    // schedule_execution_history. Walked backwards, the list reaches children before their
    // parents.
    return {QStringLiteral("subscribers"),
            QStringLiteral("tags"),
            QStringLiteral("subscriber_counts"),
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
    // This order differs from table_names: campaigns is created before segments, which it refers
    // to. SQLite accepts that, because it looks for the parent table when rows are changed and not
    // when the child table is created.
    return mailing_list_statements() + campaign_statements() + segment_and_schedule_statements();
}

QStringList SchemaDefinition::mailing_list_statements() {
    // The triggers only update the row with id 1, so that row has to exist with correct figures
    // before they can keep it current. Each condition yields 0 or 1 and is used as a number:
    // withdrawing a dated consent gives consented + 0 - 1, while moving consent_date from one day
    // to another leaves the condition at 1 and the WHEN clause skips the update. A REPLACE that
    // displaces a subscriber fires the delete trigger only with recursive_triggers on. Trigger
    // bodies contain semicolons, so each entry must be run whole, never split at them.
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

        // The status bar shows the total and consented counts after every change; counting a large list takes
        // tens of milliseconds even on an index, so triggers keep the two figures in one row instead.
        QStringLiteral("CREATE TABLE IF NOT EXISTS subscriber_counts (id INTEGER NOT NULL CHECK (id = 1), "
                       "total INTEGER NOT NULL, consented INTEGER NOT NULL, PRIMARY KEY (id))"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg_subscriber_counts_insert AFTER INSERT ON subscribers BEGIN "
                       "UPDATE subscriber_counts SET total = total + 1, consented = consented + "
                       "(NEW.consent_given = 1 AND NEW.consent_date IS NOT NULL) WHERE id = 1; END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg_subscriber_counts_delete AFTER DELETE ON subscribers BEGIN "
                       "UPDATE subscriber_counts SET total = total - 1, consented = consented - "
                       "(OLD.consent_given = 1 AND OLD.consent_date IS NOT NULL) WHERE id = 1; END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS trg_subscriber_counts_consent AFTER UPDATE OF consent_given, "
                       "consent_date ON subscribers WHEN (NEW.consent_given = 1 AND NEW.consent_date IS NOT NULL) IS "
                       "NOT (OLD.consent_given = 1 AND OLD.consent_date IS NOT NULL) BEGIN "
                       "UPDATE subscriber_counts SET consented = consented + "
                       "(NEW.consent_given = 1 AND NEW.consent_date IS NOT NULL) - "
                       "(OLD.consent_given = 1 AND OLD.consent_date IS NOT NULL) WHERE id = 1; END"),
    };
}

} // namespace brevlon
