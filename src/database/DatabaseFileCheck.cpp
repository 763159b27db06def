/*
 * Decides whether a path can serve as the database and explains the first obstacle found. problem
 * starts with tests on the text alone, moves on to the folder and the file, and opens the file
 * only when it exists and has content. tables_of then lists its tables read-only, which tells this
 * application's files from others.
 */
#include "database/DatabaseFileCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <sqlite3.h>

namespace brevlon {
namespace {

// The tables any version of this application creates first.
const QStringList OWN_TABLES{QStringLiteral("subscribers"), QStringLiteral("campaigns")};

// Table names of an existing SQLite file, opened read-only; none when the
// file cannot be read as a database.
std::optional<QStringList> tables_of(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray name = path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A handle has to be closed even when opening failed; closing null does nothing.
        sqlite3_close(db);
        return std::nullopt;
    }
    std::optional<QStringList> tables = QStringList();
    sqlite3_stmt* statement = nullptr;
    // SQLite reads the file lazily, so content that is not a database typically shows up here and
    // not at the open. Internal tables such as sqlite_sequence are left out.
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1,
                           &statement, nullptr) != SQLITE_OK) {
        tables.reset();
    } else {
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW)
            tables->append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        // Any end other than SQLITE_DONE means reading broke off, so the partial list is
        // discarded.
        if (step != SQLITE_DONE)
            tables.reset();
    }
    // Must come before the close, since sqlite3_close refuses while a statement is open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return tables;
}

} // namespace

QString DatabaseFileCheck::expand_home(const QString& path) {
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // Keeps the slash: "~/a.db" becomes the home folder plus "/a.db". A form like "~name/a.db" is
    // returned unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

std::optional<QString> DatabaseFileCheck::problem(const QString& path) {
    if (path.isEmpty() || path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:")) ||
        path.contains(QLatin1String("mode=memory")))
        return QStringLiteral("An in-memory database keeps nothing after the window closes. Name a database file "
                              "instead (DB_PATH or DATABASE_URL).");
    // Comes after the in-memory test, so "a.db?mode=memory" gets the message about memory and not
    // the one about options.
    if (path.contains(QLatin1Char('?')))
        return QStringLiteral("The database address carries options (\"%1\"), which are not supported. Name the file "
                              "alone.")
            .arg(path.mid(path.indexOf(QLatin1Char('?'))));
    const QFileInfo file(path);
    if (file.exists() && file.isDir())
        return QStringLiteral("The database path is a folder, not a file: %1").arg(file.absoluteFilePath());
    const QFileInfo folder(file.absolutePath());
    // SQLite creates its journal and WAL files next to the database, so a writable file alone is
    // not enough. A folder that does not exist yet passes.
    if (folder.exists() && !folder.isWritable())
        return QStringLiteral("The database's folder is read-only, so nothing could be saved: %1")
            .arg(folder.absoluteFilePath());
    // SQLite treats a file of zero bytes as a new database, so it passes just like a missing one.
    if (!file.exists() || file.size() == 0)
        return std::nullopt;
    if (!file.isWritable())
        return QStringLiteral("The database file is read-only, so nothing could be saved: %1")
            .arg(file.absoluteFilePath());
    const std::optional<QStringList> tables = tables_of(file.absoluteFilePath());
    if (!tables)
        return QStringLiteral("This file is not a database of this application: %1").arg(file.absoluteFilePath());
    // One of the two tables is enough. A file with only "notes" is refused, while one without any
    // tables is accepted.
    const bool ours = std::any_of(OWN_TABLES.begin(), OWN_TABLES.end(),
                                  [&](const QString& table) { return tables->contains(table); });
    if (!tables->isEmpty() && !ours)
        return QStringLiteral("This file belongs to another program (it holds other tables and none of this "
                              "application's), so it is left alone: %1")
            .arg(file.absoluteFilePath());
    return std::nullopt;
}

} // namespace brevlon
