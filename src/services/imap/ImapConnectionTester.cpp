/*
 * Checks IMAP settings by really using them and turns each outcome into a result kind with a text
 * for the user. test() refuses unusable input first, then connects, then opens the folder, with a
 * separate try block for each network stage because the same exception type means different things
 * in them. Errors that are not about the folder end in failure(), which looks at the client's
 * flags before it considers the exception's text.
 */
#include "services/imap/ImapConnectionTester.h"

#include "services/imap/ImapClient.h"
#include "services/imap/ImapErrorText.h"
#include "utils/Logger.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <vmime/exception.hpp>
#include <vmime/security/cert/certificateException.hpp>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.imap.connection_tester"));

using Kind = ImapTestResult::Kind;

ImapTestResult result(Kind kind, const QString& message, int count = 0) {
    return ImapTestResult{kind, message, count};
}

// The mail library reports every failed connect as a time-out; a plain
// connection attempt tells what really happened (refused, unknown host).
QString connect_failure(const ImapServerConfig& config, const QString& library_text) {
    // The probe only opens a TCP connection, without TLS or login. If it succeeds, the port is
    // reachable and the trouble lies higher up, so the library's text is kept; otherwise the
    // socket's error is the more exact one.
    QTcpSocket probe;
    probe.connectToHost(config.host, static_cast<quint16>(config.port));
    if (probe.waitForConnected(3000)) {
        probe.abort();
        return library_text;
    }
    return probe.errorString();
}

ImapTestResult timed_out(const ImapServerConfig& config) {
    logger.warning(QStringLiteral("IMAP connection timed out: %1:%2").arg(config.host).arg(config.port));
    return result(Kind::TIMED_OUT, QStringLiteral("Connection timed out after %1s").arg(config.timeout_seconds));
}

// Cancelling and running out of time also surface as library exceptions, so the flags are asked
// first; otherwise a cancelled test would be shown as a failed connection. `protocol` says that
// the server itself answered with a refusal, which is reported as a failed login.
ImapTestResult failure(const ImapClient& client, const QString& text, bool protocol) {
    const ImapServerConfig& config = client.config();
    if (client.cancelled())
        return result(Kind::CANCELLED, QStringLiteral("Connection test cancelled"));
    if (client.deadline_expired())
        return timed_out(config);
    if (protocol) {
        logger.warning(QStringLiteral("IMAP login failed: %1").arg(text));
        return result(Kind::LOGIN_FAILED, QStringLiteral("Login failed: ") + text);
    }
    logger.warning(QStringLiteral("IMAP connection failed: %1").arg(text));
    return result(Kind::CONNECTION_FAILED, QStringLiteral("Connection failed: ") + text);
}

using ImapErrorText::is_protocol_error;
using ImapErrorText::reason;

} // namespace

bool ImapConnectionTester::has_control_character(const QString& text) {
    // Works by Unicode category, so it catches tabs, CR and LF as well as the separators U+2028
    // and U+2029, which are not control characters. Empty text passes.
    for (const QChar ch : text) {
        const QChar::Category category = ch.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

ImapTestResult ImapConnectionTester::test(const ImapServerConfig& config, const QString& folder,
                                          std::shared_ptr<const std::atomic_bool> cancel) {
    // Tested before a client exists, so nothing is sent. The log line names neither value, which
    // keeps the password out of the log.
    if (has_control_character(config.username) || has_control_character(config.password)) {
        logger.warning(QStringLiteral("IMAP login refused: control character in user name or password"));
        return result(Kind::LOGIN_FAILED,
                      QStringLiteral("Login failed: user name and password cannot contain line breaks or other "
                                     "control characters"));
    }
    if (has_control_character(folder))
        return result(Kind::INVALID_INPUT,
                      QStringLiteral("Folder name cannot contain line breaks or other control characters"));

    // The deadline starts here and is not restarted, so connecting and opening the folder share
    // one time-out.
    ImapClient client(config, std::move(cancel));
    try {
        // connection_error derives from vmime::exception, so its handler has to stand first to be
        // reached.
        client.connect();
    } catch (const vmime::exceptions::connection_error& e) {
        // When a flag already explains the failure, the probe is skipped, as it could take up to
        // three more seconds and its text would not be used.
        if (client.cancelled() || client.deadline_expired())
            return failure(client, reason(e), false);
        return failure(client, connect_failure(config, reason(e)), false);
    } catch (const vmime::exception& e) {
        return failure(client, reason(e), is_protocol_error(e));
    } catch (const std::exception& e) {
        return failure(client, QString::fromUtf8(e.what()), false);
    }

    ImapTestResult outcome;
    // Login has succeeded by now, so a command_error means that the server refused the folder,
    // while in the block above it counts as a failed login.
    try {
        const std::size_t count = client.open_folder_read_only(folder);
        logger.info(QStringLiteral("IMAP connection successful: %1:%2, %3 messages")
                        .arg(config.host)
                        .arg(config.port)
                        .arg(count));
        outcome = result(Kind::CONNECTED, QStringLiteral("Connected! %1 messages in %2").arg(count).arg(folder),
                         static_cast<int>(count));
    } catch (const vmime::exceptions::folder_not_found& e) {
        logger.warning(QStringLiteral("IMAP folder not available: %1").arg(folder));
        outcome = result(Kind::FOLDER_NOT_FOUND, QStringLiteral("Connected but folder '%1' not found").arg(folder));
    } catch (const vmime::exceptions::command_error& e) {
        logger.warning(QStringLiteral("IMAP folder not available: %1 (%2)").arg(folder, reason(e)));
        outcome = result(Kind::FOLDER_NOT_FOUND, QStringLiteral("Connected but folder '%1' not found").arg(folder));
    } catch (const vmime::exception& e) {
        // A deadline that passes or a cancel that arrives while the folder is being opened comes
        // through here and still gets its own kind from failure().
        outcome = failure(client, reason(e), is_protocol_error(e));
    } catch (const std::exception& e) {
        outcome = failure(client, QString::fromUtf8(e.what()), false);
    }
    // The outcome is fixed before logging out, since logout talks to the server under the same
    // deadline and could still set the flags that failure() reads.
    client.logout();
    return outcome;
}

} // namespace brevlon
