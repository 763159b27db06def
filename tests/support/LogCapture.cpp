/*
 * Registers a handler with the global Logger on construction and removes it on destruction,
 * gathering the formatted records in between. Overlapping captures must end in reverse order,
 * since each restores the root level it found.
 */
#include "support/LogCapture.h"

#include <QMutex>

namespace brevlon::test {

class LogCapture::Handler : public LogHandler {
  public:
    Handler() : LogHandler(LogLevel::Debug, format_plain_line) {}
    void emit_record(const LogRecord& record) override {
        QMutexLocker lock(&mutex);
        lines << format(record);
    }
    mutable QMutex mutex;
    QStringList lines;
};

LogCapture::LogCapture() : handler_(std::make_shared<Handler>()), previous_level_(Logger::root_level()) {
    Logger::set_root_level(LogLevel::Debug);
    Logger::add_handler(handler_);
}

LogCapture::~LogCapture() {
    Logger::remove_handler(handler_);
    Logger::set_root_level(previous_level_);
}

QStringList LogCapture::lines() const {
    // The lock covers the copy being returned, so callers can walk it while other threads go on
    // logging.
    QMutexLocker lock(&handler_->mutex);
    return handler_->lines;
}

bool LogCapture::contains(const QString& text) const {
    for (const QString& line : lines())
        if (line.contains(text))
            return true;
    return false;
}

void LogCapture::clear() {
    QMutexLocker lock(&handler_->mutex);
    handler_->lines.clear();
}

} // namespace brevlon::test
