/*
 * Exercises three subscriber dialogs from button click to stored result: CSV export, the bulk
 * unsubscribe confirmation, and the processing of unsubscribe requests from pasted text or an IMAP
 * folder. Subscribers are seeded through a fixture and committed first, because the dialogs work
 * on the database. Export and scan finish in the background, so those tests wait for their signal
 * or state, while extracting and processing are checked right after the click. The mailbox test
 * runs against a local test server and also compares the folder's files before and after, since
 * scanning must not change them.
 */
#include "../ModalAnswers.h"
#include "repositories/AuditLogRepository.h"
#include "repositories/SubscriberRepository.h"
#include "services/CredentialStore.h"
#include "services/SettingsManager.h"
#include "support/SegmentFixture.h"
#include "support/TestDatabase.h"
#include "support/TestPeers.h"
#include "support/TestSettings.h"
#include "ui/subscribers/BulkUnsubscribeDialog.h"
#include "ui/subscribers/CSVExportDialog.h"
#include "ui/subscribers/ProcessUnsubscribesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace brevlon;
using namespace brevlon::test;

namespace {

// File names below cur and new, each with its directory in front. Maildir keeps message flags in
// the file name and moves seen mail from new to cur, so a message marked, moved or deleted shows
// up as a different list. Sorted because QDirIterator promises no order.
QStringList maildir_listing(const QString& folder_dir) {
    QStringList names;
    for (const char* sub : {"cur", "new"}) {
        QDirIterator it(folder_dir + "/" + sub, QDir::Files);
        while (it.hasNext())
            names << QString(sub) + "/" + QFileInfo(it.next()).fileName();
    }
    names.sort();
    return names;
}

} // namespace

class TestUnsubscribeAndExportDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    TestPeers peers = TestPeers::from_env();

  private slots:
    void initTestCase() { TestSettings::install(); }
    void init() { TestSettings::clear(); }

    void export_dialog_writes_the_chosen_form() {
        TestDatabase db;
        SegmentFixture f(db.session());
        // The name contains a comma on purpose of the delimiter check below, and only this
        // subscriber passes the consent filter.
        f.subscriber("ann@x.org", "Lee, Ann", "donor", true, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        f.subscriber("bo@x.org", "Bo");
        db.session().commit();
        CSVExportDialog dialog(db.session());
        QSignalSpy completed(&dialog, &CSVExportDialog::export_completed);
        QVERIFY(!dialog.export_button()->isEnabled()); // no destination yet
        QVERIFY(dialog.summary_label()->text().contains("Subscribers: 2"));
        dialog.select_none_button()->click();
        // "Select none" still leaves the email field checked, so an export has at least one
        // column.
        QCOMPARE(dialog.checked_fields(), QList<ExportField>{ExportField::EMAIL});
        dialog.field_box(ExportField::NAME)->setChecked(true);
        dialog.field_box(ExportField::CONSENT_STATUS)->setChecked(true);
        // Index 1 is the semicolon here and, on the next line, UTF-8 with a byte order mark; the
        // expected bytes below depend on both.
        dialog.delimiter_choice()->setCurrentIndex(1);
        dialog.encoding_choice()->setCurrentIndex(1);
        dialog.filter_button(ExportFilter::CONSENTED)->setChecked(true);
        const QString path = dir.filePath("ui_export.csv");
        dialog.set_destination(path);
        QVERIFY(dialog.export_button()->isEnabled());
        // Must exist before the click, since it answers the message box that ends the export.
        ModalAnswers answers;
        dialog.export_button()->click();
        // The click only starts the export; the signal and the box arrive later through the event
        // loop.
        QTRY_COMPARE(completed.size(), 1);
        QTRY_COMPARE(answers.titles, QStringList{"Export Complete"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The literal is split after the byte order mark because the "e" of "email" is a hex digit
        // and would otherwise be read as part of the escape. "Lee, Ann" needs no quotes, as the
        // delimiter is a semicolon, and lines end in CRLF.
        QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                            "email;name;consent\r\nann@x.org;Lee, Ann;yes\r\n"));
        QCOMPARE(dialog.progress_label()->text(), QStringLiteral("Exported 1 subscribers successfully!"));

        dialog.filter_button(ExportFilter::UNCONSENTED)->setChecked(true);
        // A finished export leaves the dialog ready for another one.
        QVERIFY(dialog.export_button()->isEnabled());
        QVERIFY(!dialog.filter_button(ExportFilter::SEGMENT)->isEnabled()); // no segments
    }

    void bulk_unsubscribe_confirmation() {
        QList<qint64> ten, eleven;
        // 1 to 10 go into the first list and 11 into the second; joining them below gives the
        // eleven ids in order.
        for (qint64 i = 1; i <= 11; ++i)
            (i <= 10 ? ten : eleven) << i;
        eleven = ten + eleven;
        BulkUnsubscribeDialog few(ten);
        // The limit lies between ten and eleven: up to ten there is no checkbox at all and the
        // button works at once.
        QVERIFY(!few.confirm_box());
        QVERIFY(few.unsubscribe_button()->isEnabled());
        BulkUnsubscribeDialog many(eleven);
        QVERIFY(many.confirm_box());
        QCOMPARE(many.confirm_box()->text(), QStringLiteral("I confirm I want to unsubscribe 11 subscribers"));
        // Above the limit the button stays disabled until the box is ticked.
        QVERIFY(!many.unsubscribe_button()->isEnabled());
        QSignalSpy confirmed(&many, &BulkUnsubscribeDialog::unsubscribe_confirmed);
        many.confirm_box()->setChecked(true);
        many.unsubscribe_button()->click();
        QCOMPARE(confirmed.size(), 1);
        const auto request = confirmed[0][0].value<BulkUnsubscribeRequest>();
        // The ids must arrive complete and in the order they were given.
        QCOMPARE(request.subscriber_ids, eleven);
        QVERIFY(request.confirmed);
    }

    void pasted_addresses_processed_in_one_unit() {
        TestDatabase db;
        SegmentFixture f(db.session());
        f.subscriber("in@x.org", "In", QString(), true, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
        f.subscriber("out@x.org", "Out");
        db.session().commit();
        // The dialog is given no session, yet it works on the rows committed above, so db has to
        // stay alive as long as the dialog.
        ProcessUnsubscribesDialog dialog(nullptr, nullptr);
        dialog.input_area()->setPlainText("Please remove IN@x.org and in@x.org\nout@x.org, nobody@x.org");
        dialog.extract_button()->click();
        // Addresses are lower-cased and repeats dropped, in order of first appearance: the two
        // spellings of "in" become one entry.
        QCOMPARE(dialog.extracted(), (QStringList{"in@x.org", "out@x.org", "nobody@x.org"}));
        QVERIFY(dialog.process_button()->isEnabled());
        dialog.process_button()->click();
        const QString report = dialog.results_area()->toPlainText();
        QVERIFY(report.contains(QString::fromUtf8("✔ in@x.org - Consent revoked")));
        QVERIFY(report.contains(QString::fromUtf8("⚪ out@x.org - Already unsubscribed")));
        QVERIFY(report.contains(QString::fromUtf8("✖ nobody@x.org - Not found in database")));
        // Each extracted address falls into exactly one group, so 1 + 1 + 1 makes the total of 3.
        QVERIFY(report.contains("  Processed: 1\n  Already unsubscribed: 1\n  Not found: 1\n  Total: 3"));
        QCOMPARE(dialog.status_label()->text(), QStringLiteral("Done! 1 subscriber(s) unsubscribed."));
        // Read back through a new repository, to check the stored consent and not just the report.
        QVERIFY(!SubscriberRepository(db.session()).find_by_email("in@x.org")->consent_given());
        // Editing the text discards the extraction.
        dialog.input_area()->appendPlainText("x");
        // Otherwise the button would process a list that no longer matches the text shown.
        QVERIFY(!dialog.process_button()->isEnabled());
        QVERIFY(dialog.results_area()->toPlainText().isEmpty());
    }

    void missing_settings_are_refused_before_any_connection() {
        CredentialStore store(nullptr);
        ProcessUnsubscribesDialog dialog(nullptr, &store);
        {
            ModalAnswers answers;
            // No host is set yet, and that is checked before the credentials.
            dialog.scan_button()->click();
            QCOMPARE(answers.titles, QStringList{"IMAP Not Configured"});
        }
        get_settings_manager().set_imap_host("127.0.0.1");
        get_settings_manager().set_imap_use_smtp_credentials(true);
        // The IMAP login borrows the SMTP one, which now has a user name but no stored password,
        // so the scan must stop at the credentials.
        get_settings_manager().set_value(SettingsManager::KEY_SMTP_USERNAME, "someone");
        {
            ModalAnswers answers;
            dialog.scan_button()->click();
            QCOMPARE(answers.titles, QStringList{"Credentials Missing"});
        }
        // Both clicks were refused before a scan began.
        QVERIFY(!dialog.is_scanning());
    }

    void scan_of_the_mailbox_unsubscribes_exactly_the_requesters() {
        BREVLON_REQUIRE_TEST_PEERS(peers);
        const QJsonObject manifest = peers.imap_manifest_json();
        const QString folder = QStringLiteral("Hostile Requests");
        // Maildir servers keep a subfolder as a directory whose name starts with a dot.
        const QString folder_dir = manifest["root"].toString() + "/." + folder;
        const QStringList before = maildir_listing(folder_dir);

        TestDatabase db;
        SegmentFixture f(db.session());
        const QDateTime long_ago(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC);
        // All these consented long before any request, so nothing but the choice of requesters
        // protects them: an address picked up wrongly would lose its consent and show in the final
        // list.
        for (const char* address :
             {"mallory@example.net", "boss@example.org", "spammer@example.net", "victim001@example.com",
              "lists@example.org", "noreply@example.org", "deep@example.org", "big@example.org", "ursula@example.org",
              "ursula.alt@example.org", "gina@example.com", "pat@example.org", "tips@example.org"})
            f.subscriber(address, QString(), QString(), true, long_ago);
        // Olga consented again after her old request.
        f.subscriber("olga@example.org", QString(), QString(), true,
                     QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC));
        db.session().commit();

        SettingsManager& settings = get_settings_manager();
        settings.set_imap_host("127.0.0.1");
        settings.set_imap_port(peers.imap_tls_port);
        settings.set_imap_use_ssl(true);
        settings.set_imap_folder(folder);
        settings.set_imap_use_smtp_credentials(false);
        settings.set_imap_username(peers.imap_user);
        // The sender and reply-to addresses are subscribers too, and must keep their consent.
        settings.set_sender_email("lists@example.org");
        settings.set_reply_to("noreply@example.org");
        CredentialStore store(nullptr);
        store.store(CredentialType::IMAP_PASSWORD, peers.imap_password);
        EndpointOverrides endpoints;
        endpoints.ca_file = peers.ca_path;

        // The second round repeats the scan with a new dialog. It finds the same four addresses,
        // but nothing is left to revoke.
        for (int round = 0; round < 2; ++round) {
            ProcessUnsubscribesDialog dialog(nullptr, &store, endpoints);
            dialog.scan_button()->click();
            // The click returns while the scan is still running, which is why the state can be
            // read here at all.
            QCOMPARE(dialog.scan_status()->text(), QStringLiteral("Scanning..."));
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.is_scanning(), 30000);
            QVERIFY2(dialog.scan_status()->text().startsWith("Found "), qPrintable(dialog.scan_status()->text()));
            QCOMPARE(dialog.input_area()->toPlainText(),
                     QStringLiteral("mallory@example.net\nursula@example.org\nolga@example.org\npat@example.org"));
            // Each finding shows its sender and date.
            const QList<QTreeWidgetItem*> olga =
                dialog.findings_table()->findItems("olga@example.org", Qt::MatchExactly);
            QCOMPARE(olga.size(), 1);
            QCOMPARE(olga[0]->text(1), QStringLiteral("olga@example.org"));
            // The request is from 2020 and the consent seeded above from 2024, so the newer
            // consent wins and this address is skipped.
            QCOMPARE(olga[0]->text(2), QStringLiteral("2020-01-01 08:00"));
            dialog.extract_button()->click();
            dialog.process_button()->click();
            const QString report = dialog.results_area()->toPlainText();
            if (round == 0) {
                // Four addresses were found, but one has consented again since, which leaves 3.
                QVERIFY2(report.contains("  Processed: 3"), qPrintable(report));
                QVERIFY(report.contains("olga@example.org - Consent given again after this request"));
            } else {
                QVERIFY2(report.contains("  Processed: 0"), qPrintable(report));
            }
        }
        SubscriberRepository repo(db.session());
        QStringList revoked;
        for (const Subscriber& s : repo.get_all())
            if (!s.consent_given())
                revoked << s.email();
        revoked.sort();
        // The sort above makes the comparison independent of the order get_all() returns.
        QCOMPARE(revoked, (QStringList{"mallory@example.net", "pat@example.org", "ursula@example.org"}));
        // One entry for each revoked consent; the second round must add none.
        QCOMPARE(AuditLogRepository(db.session()).count(), 3);
        // After two scans the folder holds the same files under the same names.
        QCOMPARE(maildir_listing(folder_dir), before);
    }
};

QTEST_MAIN(TestUnsubscribeAndExportDialogs)
#include "test_unsubscribe_and_export_dialogs.moc"
