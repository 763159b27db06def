/*
 * Adds SQL functions that test, extend and shorten a comma-separated tag list stored in one text
 * column. tags_add and tags_remove split the list into trimmed pieces, change it and join it
 * again, so their result is also tidied. tags_has walks over the raw bytes without building a
 * list. All three ignore case when matching the given tag and treat NULL as an empty list.
 */
#include "database/TagListFunctions.h"

#include <QStringList>

#include <sqlite3.h>
#include <string_view>

namespace brevlon {

namespace {

QString text_arg(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

// Order is kept and only exact repeats are dropped: " a, ,b,a" gives a and b, while "A,a" keeps
// both.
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
        // An emptied list is stored as NULL rather than as an empty string, so a column filled
        // from it has one form for no tags.
        sqlite3_result_null(context);
        return;
    }
    const QByteArray text = tags.join(QLatin1Char(',')).toUtf8();
    sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool ascii_space(char c) {
    // The range from tab to carriage return takes in codes 9 to 13: tab, line feed, vertical tab,
    // form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trimmed_ascii(std::string_view text) {
    while (!text.empty() && ascii_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && ascii_space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Same answer as comparing trimmed QStrings ignoring case, but plain ASCII
// (nearly every tag) is compared in place: tags_has runs once per row of a
// whole-list scan.
bool same_tag(std::string_view piece, std::string_view tag) {
    // Letters beyond ASCII need Unicode case rules. Trimming is repeated because QString also
    // strips spaces such as U+00A0, which trimmed_ascii leaves in place, and a piece made only of
    // those must not count as a tag.
    if (!is_ascii(piece) || !is_ascii(tag)) {
        const QString wide = QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())).trimmed();
        return !wide.isEmpty() &&
               wide.compare(QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size())).trimmed(),
                            Qt::CaseInsensitive) == 0;
    }
    // Lowering an ASCII letter never changes its length, so different sizes already mean different
    // tags.
    if (piece.size() != tag.size())
        return false;
    for (size_t i = 0; i < piece.size(); ++i)
        if (ascii_lower(piece[i]) != ascii_lower(tag[i]))
            return false;
    return true;
}

std::string_view bytes_arg(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

void tags_has(sqlite3_context* context, int, sqlite3_value** argv) {
    // Both views point into memory that SQLite owns for the length of this call, so nothing is
    // copied and nothing may be kept afterwards.
    const std::string_view tag = trimmed_ascii(bytes_arg(argv[1]));
    std::string_view rest = bytes_arg(argv[0]);
    bool found = false;
    while (!found && !rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view piece = trimmed_ascii(rest.substr(0, comma));
        // Without a further comma the rest becomes empty and ends the loop. For "a, b" the pieces
        // are "a" and then "b".
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // An empty piece is no tag, even when the tag asked for is empty.
        found = !piece.empty() && same_tag(piece, tag);
    }
    sqlite3_result_int(context, found ? 1 : 0);
}

void tags_add(sqlite3_context* context, int, sqlite3_value** argv) {
    QStringList tags = pieces(text_arg(argv[0]));
    const QString tag = text_arg(argv[1]).trimmed();
    // A tag already present in another case keeps its spelling: adding NEWS to "News, sale" gives
    // "News,sale".
    if (!tag.isEmpty() && !contains(tags, tag))
        tags << tag;
    result_list(context, tags);
}

void tags_remove(sqlite3_context* context, int, sqlite3_value** argv) {
    QStringList tags = pieces(text_arg(argv[0]));
    const QString tag = text_arg(argv[1]).trimmed();
    // Removes every spelling of the tag. An empty tag removes nothing, since pieces never returns
    // an empty entry.
    tags.removeIf([&](const QString& t) { return t.compare(tag, Qt::CaseInsensitive) == 0; });
    result_list(context, tags);
}

} // namespace

void register_tag_list_functions(sqlite3* db) {
    // Deterministic promises SQLite the same answer for the same arguments, so the functions must
    // not come to depend on outside state.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // The count of 2 makes SQLite reject calls with any other number of arguments, which is why
    // the functions read argv[0] and argv[1] unchecked.
    sqlite3_create_function(db, "tags_has", 2, flags, nullptr, tags_has, nullptr, nullptr);
    sqlite3_create_function(db, "tags_add", 2, flags, nullptr, tags_add, nullptr, nullptr);
    sqlite3_create_function(db, "tags_remove", 2, flags, nullptr, tags_remove, nullptr, nullptr);
}

} // namespace brevlon
