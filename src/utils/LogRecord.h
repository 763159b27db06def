#pragma once

#include <QDateTime>
#include <QString>

namespace brevlon {

enum class LogLevel { Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

QString log_level_name(LogLevel level);
// Unknown names give nullopt; callers decide the fallback.
std::optional<LogLevel> log_level_from_name(const QString& name);

struct LogRecord {
    QDateTime time; // local time of the call
    QString logger_name;
    LogLevel level = LogLevel::Info;
    QString message;
};

} // namespace brevlon
