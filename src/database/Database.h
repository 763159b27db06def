#pragma once

#include "database/Session.h"

#include <memory>

namespace brevlon {

// Entry points of the database: sessions, table creation, upgrade and checks.
class Database {
  public:
    static std::unique_ptr<Session> get_session();

    // Commits at the normal end of fn, rolls back and rethrows on failure; always closes.
    template <typename F> static auto session_scope(F&& fn) {
        std::unique_ptr<Session> session = get_session();
        try {
            if constexpr (std::is_void_v<decltype(fn(*session))>) {
                fn(*session);
                session->commit();
                session->close();
            } else {
                auto result = fn(*session);
                session->commit();
                session->close();
                return result;
            }
        } catch (...) {
            try {
                session->rollback();
            } catch (...) {
            }
            session->close();
            throw;
        }
    }

    static void create_all_tables();
    static void drop_all_tables();
    static bool verify_connection();
    static void upgrade_schema();
    static QStringList table_names();
};

} // namespace brevlon
