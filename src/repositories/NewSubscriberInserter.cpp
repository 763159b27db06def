/*
 * Compiles one INSERT when constructed, then binds, steps and resets it for each subscriber until
 * the destructor finalizes it. Bound text lives in the object's own buffers, one per text
 * parameter, and insert resets the statement on both its success and its failure path after
 * stepping. The session must outlive the object, which keeps a reference to it.
 */
#include "repositories/NewSubscriberInserter.h"

#include "database/Connection.h"
#include "database/Session.h"
#include "models/Subscriber.h"
#include "utils/DateTimeText.h"

#include <sqlite3.h>

namespace brevlon {

NewSubscriberInserter::NewSubscriberInserter(Session& session) : session_(session) {
    // Only a clash on email is passed over; other constraint failures still surface as errors from
    // the step. The column order fixes the bind positions 1 to 7 used in insert.
    static const char sql[] = "INSERT INTO subscribers (created_at, updated_at, email, name, tags, consent_given, "
                              "consent_date) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(email) DO NOTHING";
    Connection& connection = session_.connection();
    const int rc =
        sqlite3_prepare_v3(connection.handle(), sql, int(sizeof sql - 1), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK)
        connection.throw_error(QStringLiteral("prepare"), rc);
}

NewSubscriberInserter::~NewSubscriberInserter() {
    sqlite3_finalize(stmt_);
}

// The bytes stay in the buffer until the next row: SQLite need not copy them.
void NewSubscriberInserter::bind_text(int index, const QString& value, QByteArray& buffer) {
    int rc = SQLITE_OK;
    // Null and empty differ here: a null QString is stored as SQL NULL, an empty one as text of
    // length zero.
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        buffer = value.toUtf8();
        rc = sqlite3_bind_text(stmt_, index, buffer.constData(), int(buffer.size()), SQLITE_STATIC);
    }
    if (rc != SQLITE_OK)
        session_.connection().throw_error(QStringLiteral("bind"), rc);
}

bool NewSubscriberInserter::insert(const Subscriber& subscriber) {
    Connection& connection = session_.connection();
    // As every write of a session: inside a transaction the caller ends.
    if (!connection.in_transaction())
        connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
    const QString stamp = to_db_text(utc_now());
    // Both stamps hold the same text but need separate buffers, since SQLite keeps pointing at the
    // bytes until the step.
    bind_text(1, stamp, created_);
    bind_text(2, stamp, updated_);
    bind_text(3, subscriber.email(), email_);
    bind_text(4, subscriber.name(), name_);
    bind_text(5, subscriber.tags(), tags_);
    const std::optional<QDateTime>& consent_date = subscriber.consent_date();
    // A missing or invalid date becomes a null QString and so SQL NULL. The temporary text may die
    // after the call because its UTF-8 bytes stay in consent_date_.
    bind_text(7, consent_date && consent_date->isValid() ? to_db_text(*consent_date) : QString(), consent_date_);
    if (const int rc = sqlite3_bind_int(stmt_, 6, subscriber.consent_given() ? 1 : 0); rc != SQLITE_OK)
        connection.throw_error(QStringLiteral("bind"), rc);
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE) {
        // Without the reset, binding the next row would be refused.
        sqlite3_reset(stmt_);
        connection.throw_error(QString(), rc);
    }
    // A skipped duplicate also ends in SQLITE_DONE, so the change count is what tells it from a
    // stored row.
    const bool inserted = connection.changes() > 0;
    sqlite3_reset(stmt_);
    return inserted;
}

} // namespace brevlon
