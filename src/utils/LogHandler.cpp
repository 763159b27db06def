/*
 * Builds the text of a log line from a record. Both formats share one layout and differ only in
 * whether the time carries milliseconds, as in "14:05:09,123" against "14:05:09".
 */
#include "utils/LogHandler.h"

namespace brevlon {

static QString join_line(const QString& time, const LogRecord& record) {
    return time + QStringLiteral(" - ") + record.logger_name + QStringLiteral(" - ") + log_level_name(record.level) +
           QStringLiteral(" - ") + record.message;
}

QString format_console_line(const LogRecord& record) {
    return join_line(record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")), record);
}

QString format_plain_line(const LogRecord& record) {
    return join_line(record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), record);
}

} // namespace brevlon
