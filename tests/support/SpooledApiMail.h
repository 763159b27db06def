#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace brevlon::test {

// One mail-send request body the provider API fake accepted (answered 202).
struct SpooledApiMail {
    QString path;
    QString message_id; // the X-Message-Id it answered with
    QDateTime received_at;
    QJsonObject body;

    // Every "to" address of every personalization, in order.
    QStringList recipients() const;
};

} // namespace brevlon::test
