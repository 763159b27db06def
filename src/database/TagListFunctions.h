#pragma once

struct sqlite3;

namespace brevlon {

// SQL functions over a subscriber's comma-joined tags, with the record's
// rules (pieces trimmed, empty pieces dropped, names compared ignoring case),
// so a bulk tag change is one statement over every selected row:
//   tags_has(tags, tag) -> 0 or 1
//   tags_add(tags, tag) -> the list with the tag appended unless present
//   tags_remove(tags, tag) -> the list without it (NULL when none is left)
void register_tag_list_functions(sqlite3* db);

} // namespace brevlon
