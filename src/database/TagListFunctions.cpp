#include "database/TagListFunctions.h"

#include <QStringList>

#include <sqlite3.h>

namespace brevlon {

namespace {

QString text_arg(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

QStringList pieces(const QString& tags) {
    QStringList out;
    for (const QString& piece : tags.split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty() && !out.contains(tag))
            out << tag;
    }
    return out;
}

bool contains(const QStringList& tags, const QString& tag) {
    for (const QString& t : tags)
        if (t.compare(tag, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void result_list(sqlite3_context* context, const QStringList& tags) {
    if (tags.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray text = tags.join(QLatin1Char(',')).toUtf8();
    sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void tags_has(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_result_int(context, contains(pieces(text_arg(argv[0])), text_arg(argv[1]).trimmed()) ? 1 : 0);
}

void tags_add(sqlite3_context* context, int, sqlite3_value** argv) {
    QStringList tags = pieces(text_arg(argv[0]));
    const QString tag = text_arg(argv[1]).trimmed();
    if (!tag.isEmpty() && !contains(tags, tag))
        tags << tag;
    result_list(context, tags);
}

void tags_remove(sqlite3_context* context, int, sqlite3_value** argv) {
    QStringList tags = pieces(text_arg(argv[0]));
    const QString tag = text_arg(argv[1]).trimmed();
    tags.removeIf([&](const QString& t) { return t.compare(tag, Qt::CaseInsensitive) == 0; });
    result_list(context, tags);
}

} // namespace

void register_tag_list_functions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "tags_has", 2, flags, nullptr, tags_has, nullptr, nullptr);
    sqlite3_create_function(db, "tags_add", 2, flags, nullptr, tags_add, nullptr, nullptr);
    sqlite3_create_function(db, "tags_remove", 2, flags, nullptr, tags_remove, nullptr, nullptr);
}

} // namespace brevlon
