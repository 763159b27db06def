/*
 * Builds a description of the test peers from environment variables and reads back what those
 * peers wrote to their spool folders and logs. While from_env() fills the fields, problems collect
 * in missing_, which decides available() and the text of skip_reason(). The query methods read the
 * files anew on each call, so a later call sees mail and log records that have arrived since. A
 * spool folder or log that cannot be read gives an empty list, not an error.
 */
#include "support/TestPeers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace brevlon::test {

namespace {

// Reads variables and notes the unusable ones in the caller's list. It holds that list by
// reference, so the list must outlive the reader.
class EnvReader {
  public:
    explicit EnvReader(QStringList& missing) : missing_(missing) {}

    QString text(const char* name) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            missing_ << QString::fromLatin1(name);
        return value;
    }

    // An empty variable is already noted by text(), and the contains() test keeps its name from
    // being listed twice. A value such as "abc" gets past text() and is noted here; both cases
    // return 0.
    int number(const char* name) {
        bool ok = false;
        const int value = text(name).toInt(&ok);
        if (!ok && !missing_.contains(QString::fromLatin1(name)))
            missing_ << QString::fromLatin1(name);
        return value;
    }

    // The range test comes before the cast, which would otherwise wrap 65537 round to port 1.
    // Values outside 1 to 65535 become 0.
    quint16 port(const char* name) {
        const int value = number(name);
        return value > 0 && value < 65536 ? static_cast<quint16>(value) : 0;
    }

    // A path that is set but does not exist is noted together with its value, so that entry
    // differs from the bare name. skip_reason() relies on this when it looks for an exact name.
    QString path(const char* name) {
        const QString value = text(name);
        if (!value.isEmpty() && !QFileInfo::exists(value))
            missing_ << QStringLiteral("%1 (%2 does not exist)").arg(QString::fromLatin1(name), value);
        return value;
    }

  private:
    QStringList& missing_;
};

// Spool file names begin with the arrival time in nanoseconds since the epoch.
QDateTime arrival_of(const QString& file_name) {
    // The text before the first dash is the stamp: "1700000000123456789-x.json" gives
    // 1700000000123 ms. A name without a leading number gives 0, the epoch.
    const qint64 nanoseconds = file_name.section(QLatin1Char('-'), 0, 0).toLongLong();
    return QDateTime::fromMSecsSinceEpoch(nanoseconds / 1000000, Qt::UTC);
}

// Sorting is by text, which matches numeric order as long as the stamps have the same number of
// digits.
QFileInfoList spool_files(const QString& dir, const QString& pattern) {
    // Hidden files are half-written; the name order is the arrival order.
    return QDir(dir).entryInfoList({pattern}, QDir::Files, QDir::Name);
}

QJsonObject read_json(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Expects one JSON object per line and skips blank lines. A line that does not parse still adds an
// empty object, which a filter on a field value later removes.
QList<QJsonObject> read_json_lines(const QString& path) {
    QList<QJsonObject> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty())
            records << QJsonDocument::fromJson(line).object();
    }
    return records;
}

QStringList to_strings(const QJsonArray& array) {
    QStringList out;
    for (const auto& value : array)
        out << value.toString();
    return out;
}

// An empty wanted address means no filter, so it matches even an empty list.
bool contains_address(const QStringList& addresses, const QString& wanted) {
    return wanted.isEmpty() || addresses.contains(wanted, Qt::CaseInsensitive);
}

} // namespace

TestPeers TestPeers::from_env() {
    TestPeers peers;
    EnvReader env(peers.missing_);
    // Read without the EnvReader, because leaving this variable unset is normal and must not count
    // as a missing peer.
    peers.required_ = qEnvironmentVariable("BREVLON_TEST_PEERS_REQUIRED") == QLatin1String("1");
    peers.dir = env.path("BREVLON_TEST_PEERS_DIR");
    peers.ca_path = env.path("BREVLON_TEST_CA");
    peers.ca_bundle_path = env.path("BREVLON_TEST_CA_BUNDLE");
    peers.other_ca_path = env.path("BREVLON_OTHER_CA");
    peers.stall_seconds = env.number("BREVLON_PEER_STALL_SECONDS");
    peers.silent_port = env.port("BREVLON_SILENT_PORT");
    peers.imap_stall_port = env.port("BREVLON_IMAP_STALL_PORT");

    peers.smtp_starttls_port = env.port("BREVLON_SMTP_STARTTLS_PORT");
    peers.smtp_tls_port = env.port("BREVLON_SMTP_TLS_PORT");
    peers.smtp_plain_port = env.port("BREVLON_SMTP_PLAIN_PORT");
    peers.smtp_other_ca_port = env.port("BREVLON_SMTP_OTHER_CA_PORT");
    peers.smtp_wrong_host_port = env.port("BREVLON_SMTP_WRONG_HOST_PORT");
    // Also bypasses the EnvReader: this port may be absent, and then 0 is stored while the other
    // peers stay available.
    peers.smtp_port_465 = static_cast<quint16>(qEnvironmentVariableIntValue("BREVLON_SMTP_PORT_465"));
    peers.smtp_user = env.text("BREVLON_SMTP_USER");
    peers.smtp_password = env.text("BREVLON_SMTP_PASSWORD");
    peers.smtp_spool = env.path("BREVLON_SMTP_SPOOL");
    peers.smtp_auth_log = env.path("BREVLON_SMTP_AUTH_LOG");
    peers.smtp_session_log = env.path("BREVLON_SMTP_SESSION_LOG");

    peers.api_port = env.port("BREVLON_API_PORT");
    peers.api_base_url = env.text("BREVLON_API_BASE_URL");
    peers.api_tls_base_url = env.text("BREVLON_API_TLS_BASE_URL");
    peers.api_wrong_host_base_url = env.text("BREVLON_API_WRONG_HOST_BASE_URL");
    peers.api_redirect_port = env.port("BREVLON_API_REDIRECT_PORT");
    peers.api_key = env.text("BREVLON_API_KEY");
    peers.api_spool = env.path("BREVLON_API_SPOOL");
    peers.api_request_log = env.path("BREVLON_API_REQUEST_LOG");

    peers.imap_tls_port = env.port("BREVLON_IMAP_TLS_PORT");
    peers.imap_starttls_port = env.port("BREVLON_IMAP_STARTTLS_PORT");
    peers.imap_user = env.text("BREVLON_IMAP_USER");
    peers.imap_password = env.text("BREVLON_IMAP_PASSWORD");
    peers.imap_seeded_folder = env.text("BREVLON_IMAP_SEEDED_FOLDER");
    peers.imap_seeded_count = env.number("BREVLON_IMAP_SEEDED_COUNT");
    peers.imap_seeded_unsub_count = env.number("BREVLON_IMAP_SEEDED_UNSUB_COUNT");
    // Splitting an empty text gives a list with one empty string, not an empty list; env.text()
    // has by then noted the variable as missing.
    peers.imap_seeded_addresses = env.text("BREVLON_IMAP_SEEDED_ADDRESSES").split(QLatin1Char(','));
    peers.imap_inbox_count = env.number("BREVLON_IMAP_INBOX_COUNT");
    peers.imap_inbox_unsub_count = env.number("BREVLON_IMAP_INBOX_UNSUB_COUNT");
    peers.imap_inbox_addresses = env.text("BREVLON_IMAP_INBOX_ADDRESSES").split(QLatin1Char(','));
    peers.imap_noaddr_folder = env.text("BREVLON_IMAP_NOADDR_FOLDER");
    peers.imap_noaddr_count = env.number("BREVLON_IMAP_NOADDR_COUNT");
    peers.imap_nomatch_folder = env.text("BREVLON_IMAP_NOMATCH_FOLDER");
    peers.imap_manifest = env.path("BREVLON_IMAP_MANIFEST");
    peers.imap_log = env.path("BREVLON_IMAP_LOG");
    return peers;
}

// When the folder variable itself is unset, the peers are taken as not started and the list of
// names is left out. Otherwise the noted entries are appended to show which part of the setup is
// incomplete.
QString TestPeers::skip_reason() const {
    if (available())
        return {};
    const QString reason = QStringLiteral("local test peers are not running (scripts/run-tests.sh starts them; "
                                          "see tools/testpeers/README.md)");
    if (missing_.contains(QStringLiteral("BREVLON_TEST_PEERS_DIR")))
        return reason;
    return reason + QStringLiteral("; missing: ") + missing_.join(QStringLiteral(", "));
}

QString TestPeers::api_key_with(const QString& switch_name) const {
    return api_key + QLatin1Char('.') + switch_name;
}

QString TestPeers::unique_address(const QString& local_part, const QString& domain) {
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    return QStringLiteral("%1+%2@%3").arg(local_part, tag, domain);
}

// Arrival times are cut to whole milliseconds, the precision of QDateTime, so a message arriving
// within the same millisecond as since is kept. A message whose content file is not there yet is
// left out and can appear in a later call.
QList<SpooledMail> TestPeers::smtp_messages(const QDateTime& since, const QString& recipient) const {
    QList<SpooledMail> found;
    for (const QFileInfo& info : spool_files(smtp_spool, QStringLiteral("*.json"))) {
        const QDateTime arrival = arrival_of(info.fileName());
        if (since.isValid() && arrival < since)
            continue;
        const QJsonObject meta = read_json(info.filePath());
        SpooledMail mail;
        mail.rcpt_tos = to_strings(meta.value(QStringLiteral("rcpt_tos")).toArray());
        // Checked before the message file is opened, so mail for other recipients costs only the
        // reading of its sidecar.
        if (!contains_address(mail.rcpt_tos, recipient))
            continue;
        mail.eml_path = QDir(smtp_spool).filePath(meta.value(QStringLiteral("eml")).toString());
        QFile eml(mail.eml_path);
        if (!eml.open(QIODevice::ReadOnly))
            continue; // the sidecar is written first; its message is still on the way
        mail.raw = eml.readAll();
        mail.mail_from = meta.value(QStringLiteral("mail_from")).toString();
        mail.auth_user = meta.value(QStringLiteral("auth_user")).toString();
        mail.tls = meta.value(QStringLiteral("tls")).toBool();
        mail.port = meta.value(QStringLiteral("port")).toString();
        mail.helo = meta.value(QStringLiteral("helo")).toString();
        mail.received_at = arrival;
        found << mail;
    }
    return found;
}

// Works like smtp_messages(), but the request body lies inside the spool file, so there is no
// second file to wait for. The recipients come from the body, since no separate envelope is read.
QList<SpooledApiMail> TestPeers::api_mails(const QDateTime& since, const QString& recipient) const {
    QList<SpooledApiMail> found;
    for (const QFileInfo& info : spool_files(api_spool, QStringLiteral("*.json"))) {
        const QDateTime arrival = arrival_of(info.fileName());
        if (since.isValid() && arrival < since)
            continue;
        const QJsonObject stored = read_json(info.filePath());
        SpooledApiMail mail;
        mail.path = info.filePath();
        mail.message_id = stored.value(QStringLiteral("message_id")).toString();
        mail.received_at = arrival;
        mail.body = stored.value(QStringLiteral("body")).toObject();
        if (contains_address(mail.recipients(), recipient))
            found << mail;
    }
    return found;
}

QList<QJsonObject> TestPeers::smtp_auth_events(const QString& user) const {
    QList<QJsonObject> events = read_json_lines(smtp_auth_log);
    if (!user.isEmpty())
        events.removeIf([&](const QJsonObject& e) { return e.value(QStringLiteral("user")).toString() != user; });
    return events;
}

QList<QJsonObject> TestPeers::smtp_session_events(const QString& user, const QString& event) const {
    QList<QJsonObject> events = read_json_lines(smtp_session_log);
    // A record must pass both filters, and an empty filter passes everything. A record without the
    // "user" field reads as an empty string, so it is dropped once a user is asked for.
    events.removeIf([&](const QJsonObject& e) {
        return (!user.isEmpty() && e.value(QStringLiteral("user")).toString() != user) ||
               (!event.isEmpty() && e.value(QStringLiteral("event")).toString() != event);
    });
    return events;
}

QList<QJsonObject> TestPeers::api_requests(const QString& path) const {
    QList<QJsonObject> requests = read_json_lines(api_request_log);
    if (!path.isEmpty())
        requests.removeIf([&](const QJsonObject& r) { return r.value(QStringLiteral("path")).toString() != path; });
    return requests;
}

QJsonObject TestPeers::imap_manifest_json() const {
    return read_json(imap_manifest);
}

} // namespace brevlon::test
