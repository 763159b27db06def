/*
 * Appends log lines to a file and moves it aside before it reaches the size limit. The file stays
 * open between lines, and a rollover closes it, shifts the numbered backups and opens a new one.
 */
#include "utils/RotatingFileLogHandler.h"

#include <QFileInfo>

#include <stdexcept>

namespace brevlon {

RotatingFileLogHandler::RotatingFileLogHandler(const QString& path, qint64 max_bytes, int backup_count, LogLevel level,
                                               LogFormatter formatter)
    : LogHandler(level, std::move(formatter)), path_(path), max_bytes_(max_bytes), backup_count_(backup_count),
      file_(path) {
    open();
}

void RotatingFileLogHandler::open() {
    if (!file_.open(QIODevice::Append | QIODevice::WriteOnly)) {
        throw std::runtime_error(
            QStringLiteral("Cannot open log file %1: %2").arg(path_, file_.errorString()).toStdString());
    }
}

void RotatingFileLogHandler::roll_over() {
    file_.close();
    if (backup_count_ > 0) {
        QFile::remove(path_ + "." + QString::number(backup_count_));
        // Works from the oldest down because QFile::rename does not overwrite: .4 moves to .5
        // before .3 takes its place.
        for (int i = backup_count_ - 1; i >= 1; --i) {
            const QString from = path_ + "." + QString::number(i);
            if (QFileInfo::exists(from))
                QFile::rename(from, path_ + "." + QString::number(i + 1));
        }
        QFile::rename(path_, path_ + ".1");
    } else {
        QFile::remove(path_);
    }
    open();
}

void RotatingFileLogHandler::emit_record(const LogRecord& record) {
    const QByteArray line = format(record).toUtf8() + '\n';
    // At a limit of 100, 90 bytes plus a line of 10 rolls over. An empty file never does, so an
    // oversized line is still written.
    if (max_bytes_ > 0 && file_.size() > 0 && file_.size() + line.size() >= max_bytes_)
        roll_over();
    file_.write(line);
    file_.flush();
}

} // namespace brevlon
