/*
 * Finds a .env file and copies its NAME=value lines into the process environment. Because a name
 * that is already set is skipped, the real environment wins over the file, and the first of two
 * equal names wins within it.
 */
#include "utils/DotEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brevlon {

QString DotEnv::find_default() {
    QDir dir(QDir::currentPath());
    while (true) {
        const QString candidate = dir.filePath(QStringLiteral(".env"));
        if (QFileInfo(candidate).isFile())
            return candidate;
        // cdUp fails at the file system root, which ends the search.
        if (!dir.cdUp())
            return QString();
    }
}

static QString unquote(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    // A comment needs a space before its '#', so "a#b" stays whole while "a # b" becomes "a".
    const int hash = value.indexOf(QStringLiteral(" #"));
    if (hash >= 0)
        value = value.left(hash).trimmed();
    return value;
}

bool DotEnv::load(const QString& path) {
    const QString file_path = path.isEmpty() ? find_default() : path;
    if (file_path.isEmpty())
        return false;
    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith(QStringLiteral("export ")))
            line = line.mid(7).trimmed();
        const int eq = line.indexOf('=');
        // Skips lines with no '=' or with nothing before it.
        if (eq <= 0)
            continue;
        const QByteArray name = line.left(eq).trimmed().toUtf8();
        if (qEnvironmentVariableIsSet(name.constData()))
            continue;
        qputenv(name.constData(), unquote(line.mid(eq + 1)).toUtf8());
    }
    return true;
}

} // namespace brevlon
