#include "support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace brevlon;

namespace {

// The columns that open each table listed below. The text ends in a comma and a space so a table's
// own columns can be appended directly, and its wording must match what columns_of writes.
const QString COMMON = QStringLiteral("id INTEGER NN PK, created_at DATETIME NN, updated_at DATETIME NN, ");

// "name TYPE [NN] [PK]" for each column, in table order.
QStringList columns_of(Session& s, const QString& table) {
    QStringList out;
    Statement row =
        s.query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"), {table});
    while (row.next()) {
        QString text = row.text(0) + " " + row.text(1);
        // Markers are added in a fixed order, NN, PK, then DEFAULT, so a required integer key
        // reads "id INTEGER NN PK". The expected text has to keep that order.
        if (row.int64(2))
            text += " NN";
        if (row.int64(4))
            text += " PK";
        // No expected column carries this marker, so adding a DEFAULT clause to one of the listed
        // tables makes its row fail.
        if (!row.is_null(3))
            text += " DEFAULT"; // defaults belong to the program
        out << text;
    }
    return out;
}

// "name(col, col)" with a leading "UNIQUE " for unique indexes.
QSet<QString> indexes_of(Session& s, const QString& table) {
    // A set is used because the order in which SQLite lists indexes has no meaning for the schema.
    QSet<QString> out;
    Statement list = s.query(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?)"), {table});
    while (list.next()) {
        const QString name = list.text(0);
        QStringList columns;
        // The inner query runs while the outer one is still being stepped, so two statements are
        // open on the session at once. Sorting by seqno keeps the column order, which matters: an
        // index on (status, scheduled_for) is not the same as one on (scheduled_for, status).
        Statement info = s.query(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {name});
        while (info.next())
            columns << info.text(0);
        // SQLite generates the sqlite_autoindex names for indexes behind UNIQUE constraints. They
        // are shown as "constraint" so the expected text does not depend on the generated name:
        // sg_event_id gives "UNIQUE constraint(sg_event_id)".
        const QString shown = name.startsWith("sqlite_autoindex") ? QStringLiteral("constraint") : name;
        out << (list.int64(1) ? "UNIQUE " : "") + shown + "(" + columns.join(", ") + ")";
    }
    return out;
}

// "from -> parent ON DELETE rule".
QSet<QString> foreign_keys_of(Session& s, const QString& table) {
    QSet<QString> out;
    // The names from, table and to are quoted because they are SQL keywords. A result reads, for
    // example, "segment_id -> segments(id) SET NULL".
    Statement row = s.query(
        QStringLiteral("SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list(?)"), {table});
    while (row.next())
        out << QStringLiteral("%1 -> %2(%3) %4").arg(row.text(0), row.text(1), row.text(2), row.text(3));
    return out;
}

} // namespace

class TestCampaignSchema : public QObject {
    Q_OBJECT
  private slots:
    void tables_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("indexes");
        QTest::addColumn<QStringList>("foreign_keys");

        QTest::newRow("email_templates")
            << "email_templates"
            << COMMON + "name VARCHAR(255) NN, category VARCHAR(50) NN, description TEXT, subject_template "
                        "VARCHAR(998) NN, preview_text VARCHAR(255), html_body TEXT NN, thumbnail_path VARCHAR(500), "
                        "is_builtin BOOLEAN NN, is_active BOOLEAN NN"
            << QStringList{"UNIQUE ix_email_templates_name(name)", "ix_email_templates_category(category)",
                           "ix_email_templates_is_active(is_active)",
                           "idx_templates_category_active(category, is_active)"}
            << QStringList{};

        // The two references behave differently when the parent goes. NO ACTION makes SQLite
        // refuse to delete a template that a campaign still uses, while deleting a segment only
        // clears segment_id. Both columns are nullable, and SET NULL needs that.
        QTest::newRow("campaigns")
            << "campaigns"
            << COMMON + "name VARCHAR(255) NN, subject VARCHAR(998) NN, body TEXT NN, content_data TEXT, "
                        "sendgrid_template_id VARCHAR(100), template_id INTEGER, segment_id INTEGER, from_email "
                        "VARCHAR(255), from_name VARCHAR(255), scheduled_for DATETIME, sent_at DATETIME, status "
                        "VARCHAR(20) NN"
            << QStringList{"ix_campaigns_scheduled_for(scheduled_for)", "ix_campaigns_status(status)",
                           "idx_campaigns_status_scheduled(status, scheduled_for)"}
            << QStringList{"template_id -> email_templates(id) NO ACTION", "segment_id -> segments(id) SET NULL"};

        // A log entry belongs to both its campaign and its subscriber, and deleting either one
        // removes it. Both references are required, so SET NULL would not be possible here.
        QTest::newRow("delivery_logs")
            << "delivery_logs"
            << COMMON + "campaign_id INTEGER NN, subscriber_id INTEGER NN, sendgrid_message_id VARCHAR(100), status "
                        "VARCHAR(20) NN, timestamp DATETIME NN, error_message TEXT"
            << QStringList{"ix_delivery_logs_campaign_id(campaign_id)",
                           "ix_delivery_logs_subscriber_id(subscriber_id)",
                           "ix_delivery_logs_sendgrid_message_id(sendgrid_message_id)",
                           "ix_delivery_logs_status(status)",
                           "idx_deliverylogs_campaign_status(campaign_id, status)",
                           "idx_deliverylogs_campaign_subscriber(campaign_id, subscriber_id)"}
            << QStringList{"campaign_id -> campaigns(id) CASCADE", "subscriber_id -> subscribers(id) CASCADE"};

        // Events are kept when their subscriber is deleted: subscriber_id becomes NULL while the
        // required email column still holds the address. Deleting the campaign does remove them.
        // The UNIQUE constraint refuses a second row with the same sg_event_id, though SQLite
        // allows several rows where it is NULL.
        QTest::newRow("email_events")
            << "email_events"
            << COMMON + "campaign_id INTEGER NN, subscriber_id INTEGER, event_type VARCHAR(30) NN, event_timestamp "
                        "DATETIME NN, email VARCHAR(255) NN, sg_event_id VARCHAR(100), sg_message_id VARCHAR(100), "
                        "url TEXT, user_agent VARCHAR(500), ip VARCHAR(45), bounce_type VARCHAR(20), bounce_reason "
                        "TEXT, raw_payload TEXT"
            << QStringList{"UNIQUE constraint(sg_event_id)",
                           "ix_email_events_campaign_id(campaign_id)",
                           "ix_email_events_subscriber_id(subscriber_id)",
                           "ix_email_events_event_type(event_type)",
                           "ix_email_events_event_timestamp(event_timestamp)",
                           "ix_email_events_email(email)",
                           "ix_email_events_sg_message_id(sg_message_id)",
                           "idx_events_campaign_type(campaign_id, event_type)",
                           "idx_events_campaign_timestamp(campaign_id, event_timestamp)",
                           "idx_events_type_timestamp(event_type, event_timestamp)",
                           "idx_events_subscriber_type(subscriber_id, event_type)",
                           "idx_events_sg_event(sg_event_id)"}
            << QStringList{"campaign_id -> campaigns(id) CASCADE", "subscriber_id -> subscribers(id) SET NULL"};

        // The token is unique through a named index rather than a table constraint, so it appears
        // under its own name and not as "constraint". A token disappears with its subscriber or
        // its campaign.
        QTest::newRow("unsubscribe_tokens")
            << "unsubscribe_tokens"
            << COMMON + "subscriber_id INTEGER NN, campaign_id INTEGER NN, token VARCHAR(64) NN, used_at DATETIME, "
                        "ip_address VARCHAR(45), user_agent VARCHAR(500)"
            << QStringList{"ix_unsubscribe_tokens_subscriber_id(subscriber_id)",
                           "ix_unsubscribe_tokens_campaign_id(campaign_id)",
                           "UNIQUE ix_unsubscribe_tokens_token(token)",
                           "idx_unsub_subscriber_campaign(subscriber_id, campaign_id)"}
            << QStringList{"subscriber_id -> subscribers(id) CASCADE", "campaign_id -> campaigns(id) CASCADE"};

        // An audit entry names its table and record as plain values without foreign keys, so it
        // stays when the record it describes is deleted.
        QTest::newRow("audit_logs")
            << "audit_logs"
            << COMMON + "action_type VARCHAR(50) NN, affected_table VARCHAR(100) NN, affected_record_id INTEGER, "
                        "details TEXT NN, timestamp DATETIME NN, user_context VARCHAR(255)"
            << QStringList{"ix_audit_logs_action_type(action_type)", "ix_audit_logs_timestamp(timestamp)",
                           "idx_audit_table_record(affected_table, affected_record_id)",
                           "idx_audit_type_timestamp(action_type, timestamp)"}
            << QStringList{};
    }
    void tables() {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QFETCH(QStringList, indexes);
        QFETCH(QStringList, foreign_keys);
        test::TestDatabase db;
        // Columns are compared as one joined string, so their order counts. Indexes and foreign
        // keys are compared as sets: order is ignored, but a missing or an extra entry fails.
        QCOMPARE(columns_of(db.session(), table).join(", "), columns);
        QCOMPARE(indexes_of(db.session(), table), QSet<QString>(indexes.begin(), indexes.end()));
        QCOMPARE(foreign_keys_of(db.session(), table), QSet<QString>(foreign_keys.begin(), foreign_keys.end()));
    }

    void primary_key_is_the_row_id() {
        // Without AUTOINCREMENT the highest id is handed out again after its row is deleted.
        test::TestDatabase db;
        Session& s = db.session();
        const QString now = QStringLiteral("2025-01-01 00:00:00.000000");
        s.execute("INSERT INTO audit_logs (created_at, updated_at, action_type, affected_table, details, timestamp) "
                  "VALUES (?, ?, 'system_startup', 'system', '{}', ?)",
                  {now, now, now});
        // The new row holds the highest id. Once it is deleted, SQLite picks one more than the
        // largest id left, which is the same number again; with AUTOINCREMENT the second insert
        // would get first + 1.
        const qint64 first = s.last_insert_id();
        s.execute("DELETE FROM audit_logs WHERE id = ?", {first});
        s.execute("INSERT INTO audit_logs (created_at, updated_at, action_type, affected_table, details, timestamp) "
                  "VALUES (?, ?, 'system_startup', 'system', '{}', ?)",
                  {now, now, now});
        QCOMPARE(s.last_insert_id(), first);
    }
};

QTEST_GUILESS_MAIN(TestCampaignSchema)
#include "test_campaign_schema.moc"
