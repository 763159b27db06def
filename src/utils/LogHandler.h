#pragma once

#include "utils/LogRecord.h"

#include <functional>

namespace brevlon {

using LogFormatter = std::function<QString(const LogRecord&)>;

// "time - name - LEVEL - message"; console form has ",mmm" milliseconds.
QString format_console_line(const LogRecord& record);
// LoggingConfig form: "%Y-%m-%d %H:%M:%S" without milliseconds.
QString format_plain_line(const LogRecord& record);

// A sink for log lines. emit() is only ever called with the registry lock held,
// so handlers need no locking of their own.
class LogHandler {
  public:
    explicit LogHandler(LogLevel level = LogLevel::Debug, LogFormatter formatter = format_console_line)
        : level_(level), formatter_(std::move(formatter)) {}
    virtual ~LogHandler() = default;

    LogLevel level() const { return level_; }
    void set_level(LogLevel level) { level_ = level; }
    void set_formatter(LogFormatter formatter) { formatter_ = std::move(formatter); }
    QString format(const LogRecord& record) const { return formatter_(record); }

    virtual void emit_record(const LogRecord& record) = 0;

  private:
    LogLevel level_;
    LogFormatter formatter_;
};

} // namespace brevlon
