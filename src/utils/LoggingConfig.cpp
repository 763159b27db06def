/*
 * Works out the logging settings from arguments, environment and defaults, then installs a console
 * and a file handler on the shared root. The constructor only reads settings; the directory, file
 * and handlers come into being when the create or configure methods run.
 */
#include "utils/LoggingConfig.h"

#include "utils/DotEnv.h"
#include "utils/Logger.h"
#include "utils/RotatingFileLogHandler.h"
#include "utils/StreamLogHandler.h"

#include <QDir>

#include <stdexcept>

namespace brevlon {

static const Logger logger = Logger::module(QStringLiteral("utils.logging_config"));

LoggingConfig::LoggingConfig(const QString& level, const QString& log_dir, const QString& log_file,
                             const QString& env_path) {
    // Must come before the environment reads below, so that LOG_LEVEL and APP_DEBUG can come from
    // the .env file. For the level, an argument beats the environment, which beats the default.
    DotEnv::load(env_path);
    QString name = level;
    if (name.isEmpty())
        name = qEnvironmentVariable("LOG_LEVEL");
    if (name.isEmpty())
        name = QString::fromLatin1(DEFAULT_LOG_LEVEL);
    level_name_ = name.toUpper();
    log_dir_ = log_dir.isEmpty() ? QString::fromLatin1(DEFAULT_LOG_DIR) : log_dir;
    log_file_ = log_file.isEmpty() ? QString::fromLatin1(DEFAULT_LOG_FILE) : log_file;
    debug_ = qEnvironmentVariable("APP_DEBUG").compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

LogLevel LoggingConfig::log_level() const {
    // An unknown name such as "VERBOSE" stays in level_name_ but filters as Info.
    return log_level_from_name(level_name_).value_or(LogLevel::Info);
}

QString LoggingConfig::log_file_path() const {
    return QDir(log_dir_).filePath(log_file_);
}

QString LoggingConfig::ensure_log_directory() const {
    if (!QDir(log_dir_).exists() && !QDir().mkpath(log_dir_))
        throw std::runtime_error(QStringLiteral("Cannot create log directory: %1").arg(log_dir_).toStdString());
    return log_dir_;
}

std::shared_ptr<LogHandler> LoggingConfig::create_console_handler() const {
    return std::make_shared<StreamLogHandler>(stderr, log_level(), create_formatter());
}

std::shared_ptr<LogHandler> LoggingConfig::create_file_handler() const {
    ensure_log_directory();
    return std::make_shared<RotatingFileLogHandler>(log_file_path(), MAX_BYTES, BACKUP_COUNT, LogLevel::Debug,
                                                    create_formatter());
}

// Both handlers are made before the old ones are cleared, so an exception from the file handler
// leaves the present logging as it was.
void LoggingConfig::configure_root_logger() const {
    auto console = create_console_handler();
    auto file = create_file_handler();
    // The root lets everything through; the console then filters by the configured level, while
    // the file takes Debug and up.
    Logger::set_root_level(LogLevel::Debug);
    Logger::clear_handlers();
    Logger::add_handler(console);
    Logger::add_handler(file);
}

LoggingConfig LoggingConfig::setup_logging(const QString& level, const QString& log_dir, const QString& log_file) {
    LoggingConfig config(level, log_dir, log_file);
    config.configure_root_logger();
    logger.debug(
        QStringLiteral("Logging configured: level=%1, file=%2").arg(config.log_level_name(), config.log_file_path()));
    if (config.is_debug())
        logger.debug(QStringLiteral("Debug mode enabled"));
    return config;
}

} // namespace brevlon
