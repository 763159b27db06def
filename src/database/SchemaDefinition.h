#pragma once

#include <QStringList>

namespace brevlon {

// Common columns of every table; no DEFAULT clauses (the program sets defaults).
#define BREVLON_COMMON_COLUMNS "id INTEGER NOT NULL, created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL, "

// The CREATE statements of every table and index ("IF NOT EXISTS", so running
// them again changes nothing). Split by table group, one file each.
class SchemaDefinition {
  public:
    static QStringList table_names(); // parents before children
    static QStringList create_statements();

    static QStringList mailing_list_statements();         // subscribers, tags
    static QStringList campaign_statements();             // SchemaCampaigns.cpp
    static QStringList segment_and_schedule_statements(); // SchemaSegments.cpp
};

} // namespace brevlon
