/*
 * Keeps one engine for the process and a small pool of idle connections for each thread. acquire
 * takes a connection from the calling thread's pool or opens a new one, and release puts it back
 * or closes it. A generation number, raised whenever an engine is created or disposed of, marks
 * pools left from an earlier engine as stale.
 */
#include "database/Engine.h"

#include "database/DatabaseConfig.h"
#include "database/DatabaseError.h"
#include "database/DatabaseFileCheck.h"
#include "utils/Logger.h"

#include <QMutex>

#include <atomic>
#include <vector>

namespace brevlon {

namespace {

QMutex engine_mutex;
std::unique_ptr<Engine> engine_instance;
// Atomic because release reads it without taking engine_mutex.
std::atomic<int> engine_generation{0};

struct ThreadPool {
    // Real generations start at 1, so a new thread's first acquire goes to the branch that sets up
    // its pool.
    int generation = -1;
    QString path;
    std::vector<std::unique_ptr<Connection>> idle;
};

ThreadPool& thread_pool() {
    thread_local ThreadPool pool;
    return pool;
}

const Logger& logger() {
    static const Logger instance = Logger::module(QStringLiteral("database.engine"));
    return instance;
}

} // namespace

Engine::Engine() {
    url_ = effective_url();
    path_ = path_from_url(url_);
    log_statements_ = qEnvironmentVariable("LOG_LEVEL").compare(QStringLiteral("DEBUG"), Qt::CaseInsensitive) == 0;
    generation_ = ++engine_generation;
    logger().info(QStringLiteral("Creating database engine: %1").arg(url_));
}

Engine& Engine::instance() {
    // The lock keeps two threads from building two engines. If the constructor throws, nothing is
    // stored and the next call tries again.
    QMutexLocker lock(&engine_mutex);
    if (!engine_instance)
        engine_instance.reset(new Engine());
    return *engine_instance;
}

void Engine::dispose() {
    QMutexLocker lock(&engine_mutex);
    engine_instance.reset();
    ++engine_generation;
    // Reaches only the calling thread's pool. Other threads drop theirs at their next acquire,
    // when the generation no longer matches.
    thread_pool().idle.clear();
}

QString Engine::effective_url() {
    const QString url = qEnvironmentVariable("DATABASE_URL");
    if (!url.isEmpty())
        return url;
    const QString path = qEnvironmentVariable("DB_PATH");
    return QStringLiteral("sqlite:///") + (path.isEmpty() ? DatabaseConfig::default_db_path() : path);
}

QString Engine::path_from_url(const QString& url) {
    static const QString prefix = QStringLiteral("sqlite:///");
    if (!url.startsWith(prefix) || url.size() == prefix.size())
        throw DatabaseError(QStringLiteral("Unsupported database URL (only sqlite:/// files are supported): %1")
                                .arg(url.section(QLatin1Char(':'), 0, 0) + QStringLiteral(":...")));
    return DatabaseFileCheck::expand_home(url.mid(prefix.size()));
}

std::unique_ptr<Connection> Engine::acquire() {
    ThreadPool& pool = thread_pool();
    if (pool.generation == generation_ && pool.path == path_) {
        while (!pool.idle.empty()) {
            std::unique_ptr<Connection> connection = std::move(pool.idle.back());
            pool.idle.pop_back();
            // A connection that fails the check is closed as it goes out of scope, and the next
            // idle one is tried.
            if (connection->is_alive())
                return connection;
        }
    } else {
        pool.idle.clear();
        pool.generation = generation_;
        pool.path = path_;
    }
    return std::make_unique<Connection>(path_, log_statements_);
}

void Engine::release(std::unique_ptr<Connection> connection) {
    ThreadPool& pool = thread_pool();
    // Returning without storing the connection destroys it, which closes it. The same happens
    // below to a fifth idle connection.
    if (pool.generation != engine_generation.load() || pool.path != connection->path())
        return;
    if (pool.idle.size() < 4)
        pool.idle.push_back(std::move(connection));
}

} // namespace brevlon
