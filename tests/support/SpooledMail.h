#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace brevlon::test {

// One message the local SMTP peer accepted, with its envelope.
struct SpooledMail {
    QString eml_path;
    QByteArray raw; // the DATA content exactly as received
    QString mail_from;
    QStringList rcpt_tos;
    QString auth_user;
    bool tls = false;
    QString port; // "starttls", "tls", "plain", "other_ca", "wrong_host" or "port465"
    QString helo; // the name the client greeted with
    QDateTime received_at;
};

} // namespace brevlon::test
