#pragma once

#include <QByteArray>

struct sqlite3_stmt;

namespace brevlon {

class Session;
class Subscriber;

// Inserts many new subscribers through one statement prepared for the whole
// run, as an import does: the same insert as SubscriberRepository's
// insert_if_new without looking the statement up, converting its text and
// building a list of values again for every row. Never commits.
class NewSubscriberInserter {
  public:
    explicit NewSubscriberInserter(Session& session);
    ~NewSubscriberInserter();
    NewSubscriberInserter(const NewSubscriberInserter&) = delete;
    NewSubscriberInserter& operator=(const NewSubscriberInserter&) = delete;

    // False when the address is already stored (nothing written). Throws
    // DatabaseError; a failed row leaves nothing behind.
    bool insert(const Subscriber& subscriber);

  private:
    void bind_text(int index, const QString& value, QByteArray& buffer);

    Session& session_;
    sqlite3_stmt* stmt_ = nullptr;
    QByteArray created_, updated_, email_, name_, tags_, consent_date_;
};

} // namespace brevlon
