/*
 * Turns the asynchronous jobs of QtKeychain into blocking calls. read, write and remove hand run()
 * a factory; run() posts it to the worker thread, where the job is built and started, then sleeps
 * until the job's finished signal delivers an answer or the time-out passes. Caller and job share
 * a Pending record for that answer. The backends share one worker and its count of unfinished
 * jobs, so a job stuck for one backend makes calls on the others return TIMED_OUT at once.
 */
#include "services/QtKeychainBackend.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <qt6keychain/keychain.h>

#include <atomic>

namespace brevlon {

// Meeting point of one run() call and its job, held by both through shared_ptr: after a time-out
// the caller drops its share, and a late answer is still written into live memory. The mutex
// guards done and result.
struct QtKeychainBackend::Pending {
    QMutex mutex;
    QWaitCondition finished;
    bool done = false;
    KeychainResult result;
};

// The process's one keychain thread; it stops when the process ends.
class QtKeychainBackend::Worker {
  public:
    Worker() : thread_(new QThread), context_(new QObject) {
        thread_->setObjectName(QStringLiteral("keychain"));
        // Queued calls run on the thread their target object belongs to, so this move is what
        // sends posted work to the keychain thread.
        context_->moveToThread(thread_);
        thread_->start();
    }
    ~Worker() {
        thread_->quit();
        if (!thread_->wait(2000))
            return; // destroying a running thread would abort
        delete context_;
        delete thread_;
    }
    QObject* context() const { return context_; }
    // Jobs started and not yet finished, including those that timed out.
    // Shared with the jobs so that none of them ever owns the worker.
    const std::shared_ptr<std::atomic<int>> unfinished = std::make_shared<std::atomic<int>>(0);

    static std::shared_ptr<Worker> shared() {
        static const std::shared_ptr<Worker> instance = std::make_shared<Worker>();
        return instance;
    }

  private:
    QThread* thread_;
    QObject* context_;
};

namespace {

KeychainResult to_result(QKeychain::Job* job) {
    KeychainResult result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.status = KeychainResult::Status::OK;
        break;
    case QKeychain::EntryNotFound:
        result.status = KeychainResult::Status::NOT_FOUND;
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        result.status = KeychainResult::Status::ACCESS_DENIED;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        result.status = KeychainResult::Status::NO_BACKEND;
        break;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        result.status = KeychainResult::Status::FAILED;
        break;
    }
    if (result.status != KeychainResult::Status::OK) {
        result.error = job->errorString();
        if (result.error.isEmpty())
            result.error = QStringLiteral("credential store error %1").arg(job->error());
    } else if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job)) {
        // Reached for read jobs only; after a successful write or delete the cast gives null and
        // secret stays empty.
        result.secret = read->textData();
    }
    return result;
}

} // namespace

QtKeychainBackend::QtKeychainBackend(int timeout_ms)
    : name_(detect_store_name()), timeout_ms_(timeout_ms), worker_(Worker::shared()) {}

QtKeychainBackend::~QtKeychainBackend() = default;

// Looks for a bus address in the environment first, then for the socket file: with XDG_RUNTIME_DIR
// set to /run/user/1000, /run/user/1000/bus must exist. Neither branch opens a connection.
bool QtKeychainBackend::facility_available() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime_dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime_dir.isEmpty() && QFileInfo::exists(runtime_dir + QStringLiteral("/bus"));
#else
    return true;
#endif
}

QString QtKeychainBackend::detect_store_name() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("macOS Keychain");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows Credential Manager");
#else
    // QtKeychain prefers libsecret when it can load it, else KWallet on KDE.
    QLibrary libsecret(QStringLiteral("secret-1"), 0);
    if (libsecret.load())
        return QStringLiteral("Secret Service");
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QStringLiteral("KDE")))
        return QStringLiteral("KWallet");
    return QStringLiteral("GNOME Keyring");
#endif
}

KeychainResult QtKeychainBackend::run(const std::function<QKeychain::Job*()>& make_job) {
    if (worker_->unfinished->load() > 0) {
        // QtKeychain runs one job at a time; a new one would wait behind the stuck one.
        return {KeychainResult::Status::TIMED_OUT,
                {},
                QStringLiteral("credential store still busy with an earlier request")};
    }
    auto pending = std::make_shared<Pending>();
    const std::shared_ptr<std::atomic<int>> unfinished = worker_->unfinished;
    // Counted before posting, so the job is already visible as unfinished while it waits in the
    // event queue.
    unfinished->fetch_add(1);
    const bool posted = QMetaObject::invokeMethod(
        worker_->context(),
        [pending, unfinished, make_job] {
            // Runs on the keychain thread, possibly after the caller has given up; that is why the
            // captures, here and in the factories, are copies.
            QKeychain::Job* job = make_job();
            QObject::connect(job, &QKeychain::Job::finished, job, [pending, unfinished](QKeychain::Job* done) {
                KeychainResult result = to_result(done);
                // The count drops before the caller is woken; otherwise a caller that sends its
                // next request right away could find its own finished job still counted and get
                // TIMED_OUT.
                unfinished->fetch_sub(1);
                QMutexLocker lock(&pending->mutex);
                pending->result = std::move(result);
                pending->done = true;
                pending->finished.wakeAll();
            });
            job->start();
        },
        Qt::QueuedConnection);
    if (!posted) {
        unfinished->fetch_sub(1);
        return {KeychainResult::Status::FAILED, {}, QStringLiteral("credential store thread is not running")};
    }

    QMutexLocker lock(&pending->mutex);
    QDeadlineTimer deadline(timeout_ms_);
    // The loop absorbs spurious wake-ups; the deadline is fixed once, so they do not lengthen the
    // total wait.
    while (!pending->done)
        if (!pending->finished.wait(&pending->mutex, deadline))
            break;
    // Tests done rather than the outcome of wait(), so an answer that arrives just as the time
    // runs out is still returned.
    if (!pending->done) {
        return {KeychainResult::Status::TIMED_OUT,
                {},
                QStringLiteral("no answer from the credential store within %1 ms (it may be waiting for a password)")
                    .arg(timeout_ms_)};
    }
    return pending->result;
}

KeychainResult QtKeychainBackend::read(const QString& service, const QString& account) {
    return run([service, account]() -> QKeychain::Job* {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        return job;
    });
}

KeychainResult QtKeychainBackend::write(const QString& service, const QString& account, const QString& secret) {
    return run([service, account, secret]() -> QKeychain::Job* {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        job->setTextData(secret);
        return job;
    });
}

KeychainResult QtKeychainBackend::remove(const QString& service, const QString& account) {
    return run([service, account]() -> QKeychain::Job* {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return job;
    });
}

} // namespace brevlon
