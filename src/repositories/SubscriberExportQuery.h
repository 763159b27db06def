#pragma once

#include "models/Subscriber.h"

#include <functional>

namespace brevlon {

class Session;

// Reads subscribers for an export one at a time, in id order, through one
// statement: a list of any size never sits in memory whole.
class SubscriberExportQuery {
  public:
    enum class Which { ALL, CONSENTED, UNCONSENTED };

    explicit SubscriberExportQuery(Session& session) : session_(session) {}

    qint64 count(Which which);
    // Calls visit for each subscriber until it returns false. Throws DatabaseError.
    void for_each(Which which, const std::function<bool(const Subscriber&)>& visit);

  private:
    static QString where(Which which);
    Session& session_;
};

} // namespace brevlon
