#pragma once

#include "utils/LogHandler.h"

#include <QFile>

namespace brevlon {

// UTF-8 file that rolls over before a line would bring it to max_bytes or
// beyond: name.1 is the newest backup, name.<backup_count> the oldest.
class RotatingFileLogHandler : public LogHandler {
  public:
    // Throws std::runtime_error with the system's message when the file cannot be opened.
    RotatingFileLogHandler(const QString& path, qint64 max_bytes, int backup_count, LogLevel level = LogLevel::Debug,
                           LogFormatter formatter = format_plain_line);

    void emit_record(const LogRecord& record) override;
    QString path() const { return path_; }

  private:
    void roll_over();
    void open();

    QString path_;
    qint64 max_bytes_;
    int backup_count_;
    QFile file_;
};

} // namespace brevlon
