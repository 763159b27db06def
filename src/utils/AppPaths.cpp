#include "utils/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace brevlon {

QString AppPaths::data_dir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // No home folder at all: fall back to the working directory rather than "/".
    if (dir.isEmpty())
        dir = QDir::current().absoluteFilePath(QStringLiteral("data"));
    return dir;
}

QString AppPaths::log_dir() {
    return QDir(data_dir()).filePath(QStringLiteral("logs"));
}

} // namespace brevlon
