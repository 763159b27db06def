#pragma once

#include "support/SpooledApiMail.h"
#include "support/SpooledMail.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace brevlon::test {

// The local SMTP, IMAP and provider-API peers that scripts/run-tests.sh
// starts on 127.0.0.1, read from the BREVLON_* environment variables it
// exports (tools/testpeers/README.md lists them and the peers' switches).
struct TestPeers {
    static TestPeers from_env();

    // True when every variable is set and the certificate and spool paths exist.
    bool available() const { return missing_.isEmpty(); }
    // Why the peers cannot be used; empty when they can.
    QString skip_reason() const;
    // Set by the test run that started the peers: missing peers are then a
    // failure, not a reason to skip.
    bool required() const { return required_; }

    QString dir;
    QString ca_path;         // test CA (PEM) that signed the peers' certificates
    QString ca_bundle_path;  // the system's CAs plus the test CA
    QString other_ca_path;   // an unrelated CA, for refusal tests
    int stall_seconds = 0;   // how long "stall" switches hold an answer back
    quint16 silent_port = 0; // accepts connections and never says anything

    quint16 smtp_starttls_port = 0;
    quint16 smtp_tls_port = 0;        // implicit TLS
    quint16 smtp_plain_port = 0;      // no TLS at all; AUTH in clear text accepted
    quint16 smtp_other_ca_port = 0;   // implicit TLS, certificate from the other CA
    quint16 smtp_wrong_host_port = 0; // implicit TLS, test CA, issued for another host name
    quint16 smtp_port_465 = 0;        // implicit TLS on 465; 0 when it could not be bound
    QString smtp_user;                // "<user>+<tag>" logs in too
    QString smtp_password;
    QString smtp_spool;
    QString smtp_auth_log;
    QString smtp_session_log;

    quint16 api_port = 0;
    QString api_base_url;            // "http://127.0.0.1:<port>/v3"
    QString api_tls_base_url;        // HTTPS, certificate of the test CA
    QString api_wrong_host_base_url; // HTTPS, test CA, certificate for another host name
    quint16 api_redirect_port = 0;   // where the "redirect" key switch sends requests
    QString api_key;
    QString api_spool;
    QString api_request_log;

    quint16 imap_tls_port = 0;
    quint16 imap_starttls_port = 0; // plain connection offering STARTTLS
    QString imap_user;
    QString imap_password;
    QString imap_seeded_folder;
    int imap_seeded_count = 0;
    int imap_seeded_unsub_count = 0;
    QStringList imap_seeded_addresses; // what a scan of the seeded folder finds, in order
    int imap_inbox_count = 0;
    int imap_inbox_unsub_count = 0;
    QStringList imap_inbox_addresses;
    QString imap_noaddr_folder; // unsubscribe requests that name no address
    int imap_noaddr_count = 0;
    QString imap_nomatch_folder; // no unsubscribe requests at all
    // Plain IMAP that greets and then holds back the answer at the step its
    // login name picks: "stall-login", "stall-select", "stall-search", "stall-fetch".
    quint16 imap_stall_port = 0;
    QString imap_manifest;
    QString imap_log;

    // The API key that selects a switch for every request made with it.
    QString api_key_with(const QString& switch_name) const;
    // "<local_part>+<random tag>@example.org": unique per call, and still
    // selects the switch named by local_part.
    static QString unique_address(const QString& local_part, const QString& domain = QStringLiteral("example.org"));

    // Accepted SMTP messages received at or after `since` (any time when
    // null) with `recipient` among their envelope recipients (any when
    // empty; compared without case), oldest first.
    QList<SpooledMail> smtp_messages(const QDateTime& since = {}, const QString& recipient = {}) const;
    // Accepted mail-send bodies, filtered the same way by their "to" addresses.
    QList<SpooledApiMail> api_mails(const QDateTime& since = {}, const QString& recipient = {}) const;
    // AUTH attempts seen by the SMTP peer ("user", "tls", "port", "result"), optionally for one user.
    QList<QJsonObject> smtp_auth_events(const QString& user = {}) const;
    // Commands seen by the SMTP peer after login ("event": "rcpt", "data" or
    // "rset"; "argument", "reply", "connection", "helo"), optionally for one
    // login name and one kind of event.
    QList<QJsonObject> smtp_session_events(const QString& user = {}, const QString& event = {}) const;
    // Requests seen by the API fake ("method", "path", "query", "status"), optionally for one path.
    QList<QJsonObject> api_requests(const QString& path = {}) const;
    QJsonObject imap_manifest_json() const;

  private:
    QStringList missing_;
    bool required_ = false;
};

} // namespace brevlon::test

// Skips the current test function when the peers are not running, or fails
// it when the run promised them.
#define BREVLON_REQUIRE_TEST_PEERS(peers)                                                                              \
    do {                                                                                                               \
        if (!(peers).available()) {                                                                                    \
            if ((peers).required())                                                                                    \
                QFAIL(qPrintable((peers).skip_reason()));                                                              \
            QSKIP(qPrintable((peers).skip_reason()));                                                                  \
        }                                                                                                              \
    } while (false)
