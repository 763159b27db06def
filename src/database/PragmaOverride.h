#pragma once

#include <QString>

#include <optional>

namespace brevlon {

class Session;

// Gives one of the connection's settings another value for as long as this
// lives, then puts the old one back. A setting that cannot be read or set is
// left as it was and logged: these are tuning, never correctness.
class PragmaOverride {
  public:
    // `name` and `value` are this program's own, never outside input.
    PragmaOverride(Session& session, const QString& name, const QString& value);
    ~PragmaOverride();
    PragmaOverride(const PragmaOverride&) = delete;
    PragmaOverride& operator=(const PragmaOverride&) = delete;

  private:
    Session& session_;
    QString name_;
    std::optional<QString> previous_;
};

} // namespace brevlon
