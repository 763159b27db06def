/*
 * Declares the log handler that writes to an already open C stream.
 */
#pragma once

#include "utils/LogHandler.h"

#include <cstdio>

namespace brevlon {

// Writes whole lines to stdout or stderr.
class StreamLogHandler : public LogHandler {
  public:
    explicit StreamLogHandler(FILE* stream, LogLevel level = LogLevel::Debug,
                              LogFormatter formatter = format_console_line)
        : LogHandler(level, std::move(formatter)), stream_(stream) {}

    void emit_record(const LogRecord& record) override;

  private:
    // Borrowed: the handler never closes it, so it must stay open as long as the handler is used.
    FILE* stream_;
};

} // namespace brevlon
