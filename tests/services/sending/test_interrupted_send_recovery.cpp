#include "models/Campaign.h"
#include "repositories/CampaignRepository.h"
#include "services/sending/InterruptedSendRecovery.h"
#include "support/LogCapture.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

using namespace brevlon;

namespace {

constexpr const char* HOLDER_FLAG = "--hold-instance-lock";

// Child mode: holds the database's instance lock like a running window
// would, says so, and waits to be killed.
int hold_lock(const char* database_path) {
    InterruptedSendRecovery holder(QString::fromLocal8Bit(database_path));
    if (!holder.claim())
        return 2;
    std::printf("locked\n");
    std::fflush(stdout);
    QThread::sleep(120);
    return 0;
}

} // namespace

class TestInterruptedSendRecovery : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> db;

    Session& session() { return db->session(); }

    qint64 campaign(const QString& name, CampaignStatus status) {
        Campaign c(name, QStringLiteral("Subject"), QStringLiteral("<p>Body</p>"));
        c.set_status(status);
        CampaignRepository(session()).create(c);
        session().commit();
        return *c.id();
    }

    QString status_of(qint64 id) { return CampaignRepository(session()).get_by_id(id)->status(); }

    // A second process holding the lock, as a window still open elsewhere.
    std::unique_ptr<QProcess> start_holder() {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(HOLDER_FLAG), db->path()});
        if (!child->waitForStarted() || !child->waitForReadyRead(10000) || child->readLine().trimmed() != "locked")
            return nullptr;
        return child;
    }

  private slots:
    void init() { db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { db.reset(); }

    // Only campaigns left sending move, to failed, from where they can be
    // sent again; every other status stays as it was.
    void campaigns_left_sending_become_failed() {
        const qint64 draft = campaign(QStringLiteral("Draft"), CampaignStatus::DRAFT);
        const qint64 scheduled = campaign(QStringLiteral("Scheduled"), CampaignStatus::SCHEDULED);
        const qint64 first = campaign(QStringLiteral("Spring"), CampaignStatus::SENDING);
        const qint64 second = campaign(QStringLiteral("Autumn"), CampaignStatus::SENDING);
        const qint64 sent = campaign(QStringLiteral("Sent"), CampaignStatus::SENT);
        const qint64 failed = campaign(QStringLiteral("Failed"), CampaignStatus::FAILED);

        test::LogCapture logs;
        InterruptedSendRecovery recovery(db->path());
        QVERIFY(recovery.claim());
        QCOMPARE(recovery.recover(session()), (QList<qint64>{first, second}));
        QVERIFY(logs.contains(QStringLiteral("Campaign 'Spring' (id %1) was left sending by an interrupted run; "
                                             "marked failed so Retry Send can resume it")
                                  .arg(first)));

        std::unique_ptr<Session> other = db->new_session();
        CampaignRepository campaigns(*other);
        const QStringList statuses{campaigns.get_by_id(draft)->status(), campaigns.get_by_id(scheduled)->status(),
                                   campaigns.get_by_id(first)->status(), campaigns.get_by_id(second)->status(),
                                   campaigns.get_by_id(sent)->status(),  campaigns.get_by_id(failed)->status()};
        QCOMPARE(statuses, (QStringList{"draft", "scheduled", "failed", "failed", "sent", "failed"}));
        // Nothing left to recover the second time, and the campaign can be sent again.
        QVERIFY(recovery.recover(session()).isEmpty());
        QVERIFY(campaigns.start_sending(first).has_value());
        other->commit();
    }

    // While another process has the database open its send may be running:
    // nothing is touched until that process is gone.
    void another_running_instance_blocks_recovery() {
        const qint64 running = campaign(QStringLiteral("Spring"), CampaignStatus::SENDING);
        std::unique_ptr<QProcess> holder = start_holder();
        QVERIFY(holder);

        test::LogCapture logs;
        InterruptedSendRecovery recovery(db->path());
        QVERIFY(!recovery.claim());
        QVERIFY(recovery.recover(session()).isEmpty());
        QCOMPARE(status_of(running), QStringLiteral("sending"));
        QVERIFY(logs.contains(QStringLiteral("Another running instance uses this database")));

        // Killed without any clean-up: its lock is stale and is taken over.
        holder->kill();
        holder->waitForFinished();
        QVERIFY(recovery.claim());
        QCOMPARE(recovery.recover(session()), QList<qint64>{running});
        QCOMPARE(status_of(running), QStringLiteral("failed"));
    }
};

int main(int argc, char** argv) {
    if (argc >= 3 && qstrcmp(argv[1], HOLDER_FLAG) == 0)
        return hold_lock(argv[2]);
    QCoreApplication app(argc, argv);
    TestInterruptedSendRecovery test_object;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test_object, argc, argv);
}

#include "test_interrupted_send_recovery.moc"
