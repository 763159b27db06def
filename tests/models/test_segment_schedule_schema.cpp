#include "support/TestDatabase.h"

#include <QTest>

using namespace brevlon;

// The index names, unique flags and delete rules are part of the file format.
class TestSegmentScheduleSchema : public QObject {
    Q_OBJECT
  private slots:
    void indexes_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<bool>("unique");
        // The index name doubles as the row's tag, which works because index names are unique
        // within an SQLite database. unique is false unless given, and ix_segments_name is the one
        // row that sets it.
        const auto row = [](const char* table, const char* index, const char* columns, bool unique = false) {
            QTest::newRow(index) << table << index << columns << unique;
        };
        row("scheduled_campaigns", "ix_scheduled_campaigns_campaign_id", "campaign_id");
        row("scheduled_campaigns", "ix_scheduled_campaigns_scheduled_time", "scheduled_time");
        row("scheduled_campaigns", "ix_scheduled_campaigns_status", "status");
        row("scheduled_campaigns", "ix_scheduled_campaigns_next_run_at", "next_run_at");
        // Column order is part of the check: the names are joined in key order, so an index on
        // scheduled_time,status would not match.
        row("scheduled_campaigns", "idx_scheduled_status_time", "status,scheduled_time");
        row("scheduled_campaigns", "idx_scheduled_next_run", "is_active,next_run_at");
        row("schedule_execution_history", "ix_schedule_execution_history_scheduled_campaign_id",
            "scheduled_campaign_id");
        row("schedule_execution_history", "ix_schedule_execution_history_executed_at", "executed_at");
        row("segments", "ix_segments_name", "name", true);
        row("segment_rules", "ix_segment_rules_segment_id", "segment_id");
        row("segment_memberships", "ix_segment_memberships_segment_id", "segment_id");
        row("segment_memberships", "ix_segment_memberships_subscriber_id", "subscriber_id");
        row("metrics_cache", "ix_metrics_cache_cache_type", "cache_type");
        row("metrics_cache", "ix_metrics_cache_cache_key", "cache_key");
        row("metrics_cache", "ix_metrics_cache_expires_at", "expires_at");
    }
    void indexes() {
        QFETCH(QString, table);
        QFETCH(QString, index);
        QFETCH(QString, columns);
        QFETCH(bool, unique);
        test::TestDatabase db;
        Session& s = db.session();
        QCOMPARE(s.scalar("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?", {index}).toString(),
                 table);
        QStringList cols;
        for (Statement st = s.query(QStringLiteral("PRAGMA index_info(%1)").arg(index)); st.next();)
            cols << st.text(2);
        QCOMPARE(cols.join(','), columns);
        bool is_unique = false;
        // index_list gives one row for each index of the table, with the name in column 1 and the
        // unique flag in column 2, so the loop has to pick out the index under test.
        for (Statement st = s.query(QStringLiteral("PRAGMA index_list(%1)").arg(table)); st.next();)
            if (st.text(1) == index)
                is_unique = st.int64(2) != 0;
        QCOMPARE(is_unique, unique);
    }

    void foreign_keys_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("on_delete");
        QTest::newRow("schedule campaign") << "scheduled_campaigns"
                                           << "campaign_id"
                                           << "campaigns"
                                           << "CASCADE";
        QTest::newRow("history schedule") << "schedule_execution_history"
                                          << "scheduled_campaign_id"
                                          << "scheduled_campaigns"
                                          << "CASCADE";
        QTest::newRow("rule segment") << "segment_rules"
                                      << "segment_id"
                                      << "segments"
                                      << "CASCADE";
        QTest::newRow("membership segment") << "segment_memberships"
                                            << "segment_id"
                                            << "segments"
                                            << "CASCADE";
        QTest::newRow("membership subscriber") << "segment_memberships"
                                               << "subscriber_id"
                                               << "subscribers"
                                               << "CASCADE";
    }
    void foreign_keys() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, parent);
        QFETCH(QString, on_delete);
        test::TestDatabase db;
        // Without this flag a table that lacks the key would pass, as the comparisons sit inside
        // the loop.
        bool found = false;
        for (Statement st = db.session().query(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table)); st.next();) {
            // A table can have several foreign keys; segment_memberships has rows for two. Column
            // 3 is the child column, 2 the parent table, 4 the parent column and 6 the ON DELETE
            // action.
            if (st.text(3) != column)
                continue;
            found = true;
            QCOMPARE(st.text(2), parent);
            QCOMPARE(st.text(4), QStringLiteral("id"));
            QCOMPARE(st.text(6), on_delete);
        }
        QVERIFY(found);
    }

    // No DEFAULT clauses: NOT NULL columns must be given by the program.
    void no_defaults_and_no_extra_uniques() {
        test::TestDatabase db;
        for (const char* table : {"scheduled_campaigns", "schedule_execution_history", "segments", "segment_rules",
                                  "segment_memberships", "metrics_cache"}) {
            // Column 4 holds the default's text and is null when there is no default. The failure
            // text names table and column, since one test covers six tables.
            for (Statement st = db.session().query(QStringLiteral("PRAGMA table_info(%1)").arg(table)); st.next();)
                QVERIFY2(st.is_null(4), qPrintable(QStringLiteral("%1.%2 has a default").arg(table, st.text(1))));
        }
        // metrics_cache keeps one row per (type, key) by program, not by constraint.
        Session& s = db.session();
        const QString sql = QStringLiteral("INSERT INTO metrics_cache (created_at, updated_at, cache_type, cache_key, "
                                           "cache_data, expires_at) VALUES ('x', 'x', 't', 'k', '{}', 'x')");
        // The same statement runs twice, so type t and key k are stored twice. A unique index on
        // the pair would make the second call fail.
        s.execute(sql);
        s.execute(sql);
        QCOMPARE(s.scalar("SELECT COUNT(*) FROM metrics_cache").toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSegmentScheduleSchema)
#include "test_segment_schedule_schema.moc"
