#pragma once

#include "database/Session.h"

#include <QTemporaryDir>

#include <memory>

namespace brevlon::test {

// A fresh database file in a temporary folder, with every table created.
// The process's engine points at it while the fixture lives.
class TestDatabase {
  public:
    TestDatabase();
    ~TestDatabase();

    QString path() const;
    QString dir() const { return dir_.path(); }
    Session& session() { return *session_; }
    std::unique_ptr<Session> new_session();

  private:
    QTemporaryDir dir_;
    std::unique_ptr<Session> session_;
};

} // namespace brevlon::test
