/*
 * Declares the settings holder that builds log handlers and installs them on the root logger. An
 * instance keeps only names and flags; the root shares ownership of the installed handlers, so
 * they outlive the instance.
 */
#pragma once

#include "utils/LogHandler.h"

#include <QString>

#include <memory>

namespace brevlon {

// A reusable logging set-up with a size-rotated file; the running
// application itself logs to standard output only.
class LoggingConfig {
  public:
    static constexpr const char* DEFAULT_LOG_LEVEL = "INFO";
    static constexpr const char* DEFAULT_LOG_DIR = "logs";
    static constexpr const char* DEFAULT_LOG_FILE = "nonprofit_brevlon.log";
    static constexpr const char* DATE_FORMAT = "%Y-%m-%d %H:%M:%S";
    // 10 * 1024 * 1024 bytes; with five backups the set stays near 60 MiB.
    static constexpr qint64 MAX_BYTES = 10485760;
    static constexpr int BACKUP_COUNT = 5;

    explicit LoggingConfig(const QString& level = QString(), const QString& log_dir = QString(),
                           const QString& log_file = QString(), const QString& env_path = QString());

    LogLevel log_level() const;
    // The upper-cased name as given, even if log_level() falls back to Info for it.
    const QString& log_level_name() const { return level_name_; }
    const QString& log_dir() const { return log_dir_; }
    QString log_file_path() const;
    bool is_debug() const { return debug_; }

    // Creates missing parent folders too and throws std::runtime_error on failure.
    QString ensure_log_directory() const;
    LogFormatter create_formatter() const { return format_plain_line; }
    std::shared_ptr<LogHandler> create_console_handler() const;
    // Throws std::runtime_error when the directory or file cannot be created.
    std::shared_ptr<LogHandler> create_file_handler() const;
    // Replaces every handler on the root, including those added elsewhere.
    void configure_root_logger() const;

    static LoggingConfig setup_logging(const QString& level = QString(), const QString& log_dir = QString(),
                                       const QString& log_file = QString());

  private:
    QString level_name_;
    QString log_dir_;
    QString log_file_;
    bool debug_ = false;
};

} // namespace brevlon
