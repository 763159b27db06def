/*
 * Formats a record, writes it as UTF-8 and flushes so that it appears at once.
 */
#include "utils/StreamLogHandler.h"

namespace brevlon {

void StreamLogHandler::emit_record(const LogRecord& record) {
    const QByteArray line = format(record).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stream_);
    std::fflush(stream_);
}

} // namespace brevlon
