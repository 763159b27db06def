#include "analytics/ReportExporter.h"
#include "support/AnalyticsSeed.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace brevlon;
using Seed = test::AnalyticsSeed;

namespace {

struct Fixture {
    test::TestDatabase db;
    Seed seed{db.session()};
    QTemporaryDir out;
    ReportExporter exporter{db.session()};

    QString path(const QString& name) const { return out.filePath(name); }
    static QStringList lines(const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = f.readAll();
        if (!data.endsWith("\r\n"))
            return {QStringLiteral("<no CR LF at the end>")};
        QStringList rows = QString::fromUtf8(data).split(QStringLiteral("\r\n"));
        rows.removeLast();
        return rows;
    }
};

} // namespace

class TestReportExporter : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // Times are written in local time with their offset; pin the zone.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void campaign_summary_rows() {
        Fixture f;
        const qint64 id = f.seed.base().campaign("Spring, appeal");
        f.seed.logs(id, "delivered", 3, "d");
        f.seed.logs(id, "bounced", 1, "b");
        f.seed.event(id, {"open", "a@example.org"});
        const ExportResult result = f.exporter.export_campaign_summary(id, f.path("summary.csv"));
        QVERIFY2(result.success, qPrintable(result.error));
        const QStringList rows = Fixture::lines(result.path);
        QCOMPARE(rows[0], "Campaign Report");
        QVERIFY(rows[1].startsWith("Generated,20"));
        QCOMPARE(rows[2], "Campaign Name,\"Spring, appeal\"");
        QCOMPARE(rows[3], "Campaign ID," + QString::number(id));
        QCOMPARE(rows[4], "Status,draft");
        QCOMPARE(rows[5], ""); // never sent: no "Sent At" row
        QCOMPARE(rows.mid(6, 5),
                 QStringList({"Delivery Metrics", "Metric,Value", "Processed,4", "Delivered,3", "Bounces,1"}));
        QVERIFY(rows.contains("Unique Opens,1"));
        QVERIFY(rows.contains("Open Rate,33.33%"));
        QCOMPARE(rows.last(), "Unsubscribe Rate,0.00%");
        QCOMPARE(rows.size(), 31);
    }

    void sent_campaign_and_text_fallback() {
        Fixture f;
        const qint64 id = f.seed.base().campaign("Autumn");
        f.db.session().execute("UPDATE campaigns SET status = 'sent', sent_at = '2025-06-02 09:30:00.000000'");
        QCOMPARE(Fixture::lines(f.exporter.export_campaign_summary(id, f.path("a.csv")).path)[5],
                 "Sent At,2025-06-02 11:30:00 (UTC+02:00)");

        const ExportResult text = f.exporter.export_campaign_summary(id, f.path("report.pdf"), ExportFormat::PDF);
        QVERIFY(text.success);
        QCOMPARE(text.path, f.path("report.txt"));
        QFile file(text.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        QCOMPARE(lines[0], "Campaign Report: Autumn");
        QCOMPARE(lines[2], QString(50, '='));
        QCOMPARE(lines[4], "Sent At: 2025-06-02 11:30:00 (UTC+02:00)");
        QVERIFY(lines.contains("  Opens: 0 (0.00%)"));
        QVERIFY(!QFile::exists(f.path("report.pdf")));

        // The text file is never replaced without being asked.
        const ExportResult again = f.exporter.export_campaign_summary(id, f.path("report.pdf"), ExportFormat::PDF);
        QVERIFY(!again.success);
        QVERIFY(again.error.contains("already exists"));
    }

    void missing_campaign_writes_nothing() {
        Fixture f;
        for (const ExportResult& r : {f.exporter.export_campaign_summary(99, f.path("x.csv")),
                                      f.exporter.export_recipient_list(99, f.path("x.csv"))}) {
            QVERIFY(!r.success);
            QCOMPARE(r.error, "Campaign 99 not found");
        }
        QVERIFY(!QFile::exists(f.path("x.csv")));
        QVERIFY(f.exporter.export_to_string(99).isNull());
    }

    void recipient_list_newest_first_with_formulas_kept_as_text() {
        Fixture f;
        const qint64 id = f.seed.base().campaign();
        QVERIFY(f.exporter.export_recipient_list(id, f.path("empty.csv")).success);
        QCOMPARE(Fixture::lines(f.path("empty.csv")), QStringList({"Email,Name,Status,Timestamp,Error"}));

        const qint64 a = f.seed.base().subscriber("a@example.org");
        const qint64 b = f.seed.base().subscriber("b@example.org");
        f.db.session().execute("UPDATE subscribers SET name = '=HYPERLINK(\"x\")' WHERE id = ?", {b});
        f.seed.log(id, a, "sent", "m1", Seed::T0);
        const qint64 bounced = f.seed.log(id, b, "bounced", "m2", Seed::T0.addSecs(60));
        f.db.session().execute("UPDATE delivery_logs SET error_message = '550 User unknown' WHERE id = ?", {bounced});
        QVERIFY(f.exporter.export_recipient_list(id, f.path("r.csv")).success);
        QCOMPARE(Fixture::lines(f.path("r.csv")),
                 QStringList({"Email,Name,Status,Timestamp,Error",
                              "b@example.org,\"'=HYPERLINK(\"\"x\"\")\",bounced,2025-06-02 09:01:00,550 User unknown",
                              "a@example.org,,sent,2025-06-02 09:00:00,"}));
        QVERIFY(f.exporter.export_recipient_list(id, f.path("n.csv"), false).success);
        QCOMPARE(Fixture::lines(f.path("n.csv"))[2], "a@example.org,");
    }

    void dashboard_summary_and_string_form() {
        Fixture f;
        const qint64 old_one = f.seed.base().campaign("Old");
        const qint64 recent = f.seed.base().campaign("Recent");
        f.seed.base().campaign("Draft");
        f.db.session().execute("UPDATE campaigns SET status = 'sent', sent_at = ? WHERE id = ?",
                               {"2025-05-01 10:00:00.000000", old_one});
        f.db.session().execute("UPDATE campaigns SET status = 'sent', sent_at = ? WHERE id = ?",
                               {"2025-06-01 10:00:00.000000", recent});
        f.seed.logs(recent, "opened", 1, "o");
        f.seed.logs(recent, "delivered", 3, "d");
        f.seed.event(recent, {"open", "o1@example.org"});
        const ExportResult r = f.exporter.export_dashboard_summary(f.path("d.csv"), QDate(2025, 5, 1), std::nullopt);
        QVERIFY(r.success);
        const QStringList rows = Fixture::lines(r.path);
        QCOMPARE(rows[2], "Date Range Start,2025-05-01");
        QCOMPARE(rows[3], "");
        QVERIFY(rows.contains("Total Subscribers,4"));
        QVERIFY(rows.contains("Total Campaigns,3"));
        QCOMPARE(rows.mid(rows.size() - 4),
                 QStringList({"Name,Status,Sent At,Delivered,Open Rate,Click Rate",
                              "Recent,sent,2025-06-01,4,25.00%,0.00%", "Old,sent,2025-05-01,0,0.00%,0.00%",
                              // The CSV writer keeps a leading "-" as text.
                              "Draft,draft,'-,0,0.00%,0.00%"}));

        QCOMPARE(f.exporter.export_to_string(recent),
                 "Campaign Report\r\nCampaign,Recent\r\nDelivered,4\r\nOpen Rate,25.00%\r\nClick Rate,0.00%\r\n");
    }

    void unwritable_path_is_reported() {
        Fixture f;
        const qint64 id = f.seed.base().campaign();
        const ExportResult r = f.exporter.export_campaign_summary(id, f.path("missing/dir/x.csv"));
        QVERIFY(!r.success);
        QVERIFY(r.error.startsWith("Cannot write"));
    }
};

QTEST_GUILESS_MAIN(TestReportExporter)
#include "test_report_exporter.moc"
