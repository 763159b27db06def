#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace brevlon {

// One HTTP answer as received.
struct HttpResponse {
    int status_code = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Value of the first header with that name (names compare without case);
    // null when absent.
    QString header(const QByteArray& name) const {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(value);
        return QString();
    }
    QString text() const { return QString::fromUtf8(body); }
};

} // namespace brevlon
