#pragma once

#include "utils/LogHandler.h"
#include "utils/Logger.h"

#include <QStringList>

#include <memory>

namespace brevlon::test {

// Collects formatted log lines while it lives; lowers the root level to DEBUG.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    bool contains(const QString& text) const;
    QString joined() const { return lines().join(QLatin1Char('\n')); }
    void clear();

  private:
    class Handler;
    std::shared_ptr<Handler> handler_;
    LogLevel previous_level_;
};

} // namespace brevlon::test
