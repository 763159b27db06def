#pragma once

#include "utils/LogHandler.h"

#include <memory>

namespace brevlon {

// A named logger under the root "brevlon_app". Loggers are cheap values;
// all of them share one process-wide root with its level and handlers.
class Logger {
  public:
    static constexpr const char* ROOT_NAME = "brevlon_app";

    explicit Logger(QString name) : name_(std::move(name)) {}
    // Module-path logger: Logger::module("services.smtp.smtp_sender").
    static Logger module(const QString& dotted_path) { return Logger(QString(ROOT_NAME) + "." + dotted_path); }

    const QString& name() const { return name_; }

    void log(LogLevel level, const QString& message) const;
    void debug(const QString& message) const { log(LogLevel::Debug, message); }
    void info(const QString& message) const { log(LogLevel::Info, message); }
    void warning(const QString& message) const { log(LogLevel::Warning, message); }
    void error(const QString& message) const { log(LogLevel::Error, message); }
    void critical(const QString& message) const { log(LogLevel::Critical, message); }
    bool is_enabled_for(LogLevel level) const;

    // Root configuration. Lines are written under one lock, so lines from
    // different threads never interleave.
    static void set_root_level(LogLevel level);
    static LogLevel root_level();
    static void add_handler(std::shared_ptr<LogHandler> handler);
    static void remove_handler(const std::shared_ptr<LogHandler>& handler);
    static void clear_handlers();

  private:
    QString name_;
};

} // namespace brevlon
