/*
 * Filters log messages and passes them to the registered handlers. Logger objects hold just a
 * name; the level and the handler list live in one Root, and its mutex guards every access to
 * them. A message must pass the root level first and then the level of each handler.
 */
#include "utils/Logger.h"

#include <QMutex>

#include <vector>

namespace brevlon {

namespace {

struct Root {
    QMutex mutex;
    // Until set-up adds a handler, nothing is written at any level.
    LogLevel level = LogLevel::Warning;
    std::vector<std::shared_ptr<LogHandler>> handlers;
};

Root& root() {
    // Built on first use, so loggers in static objects of other files can call it at any point of
    // start-up.
    static Root instance;
    return instance;
}

} // namespace

QString log_level_name(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return QStringLiteral("DEBUG");
    case LogLevel::Info:
        return QStringLiteral("INFO");
    case LogLevel::Warning:
        return QStringLiteral("WARNING");
    case LogLevel::Error:
        return QStringLiteral("ERROR");
    case LogLevel::Critical:
        return QStringLiteral("CRITICAL");
    }
    // Reached only by a value cast from outside the enumerators.
    return QStringLiteral("INFO");
}

std::optional<LogLevel> log_level_from_name(const QString& name) {
    const QString upper = name.trimmed().toUpper();
    if (upper == "DEBUG")
        return LogLevel::Debug;
    if (upper == "INFO")
        return LogLevel::Info;
    if (upper == "WARNING" || upper == "WARN")
        return LogLevel::Warning;
    if (upper == "ERROR")
        return LogLevel::Error;
    if (upper == "CRITICAL" || upper == "FATAL")
        return LogLevel::Critical;
    return std::nullopt;
}

bool Logger::is_enabled_for(LogLevel level) const {
    Root& r = root();
    QMutexLocker lock(&r.mutex);
    return static_cast<int>(level) >= static_cast<int>(r.level);
}

void Logger::log(LogLevel level, const QString& message) const {
    Root& r = root();
    // Held while the handlers run, which keeps lines whole. QMutex is not recursive, so a handler
    // that logs through Logger from emit_record would block itself.
    QMutexLocker lock(&r.mutex);
    if (static_cast<int>(level) < static_cast<int>(r.level) || r.handlers.empty())
        return;
    // One record serves all handlers, so they show the same time.
    LogRecord record{QDateTime::currentDateTime(), name_, level, message};
    for (const auto& handler : r.handlers) {
        if (static_cast<int>(level) < static_cast<int>(handler->level()))
            continue;
        try {
            handler->emit_record(record);
        } catch (...) {
            // A failing sink must never take the caller down.
        }
    }
}

void Logger::set_root_level(LogLevel level) {
    Root& r = root();
    QMutexLocker lock(&r.mutex);
    r.level = level;
}

LogLevel Logger::root_level() {
    Root& r = root();
    QMutexLocker lock(&r.mutex);
    return r.level;
}

void Logger::add_handler(std::shared_ptr<LogHandler> handler) {
    Root& r = root();
    QMutexLocker lock(&r.mutex);
    r.handlers.push_back(std::move(handler));
}

void Logger::remove_handler(const std::shared_ptr<LogHandler>& handler) {
    Root& r = root();
    QMutexLocker lock(&r.mutex);
    // Matches by pointer and drops every entry for that handler.
    std::erase(r.handlers, handler);
}

void Logger::clear_handlers() {
    Root& r = root();
    QMutexLocker lock(&r.mutex);
    r.handlers.clear();
}

} // namespace brevlon
