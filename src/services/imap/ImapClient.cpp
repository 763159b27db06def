#include "services/imap/ImapClient.h"

#include "services/imap/DeadlineTimeoutHandlerFactory.h"
#include "services/imap/MailCertificateTrust.h"
#include "services/smtp/MailLibraries.h"

#include <vmime/net/imap/IMAPConnection.hpp>
#include <vmime/net/imap/IMAPStore.hpp>
#include <vmime/utility/url.hpp>

namespace brevlon {

namespace {

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace

ImapClient::ImapClient(ImapServerConfig config, std::shared_ptr<const std::atomic_bool> cancel)
    : config_(std::move(config)), deadline_(std::make_shared<DeadlineTimeoutHandler::State>()) {
    deadline_->deadline = QDeadlineTimer(std::chrono::seconds(std::max(1, config_.timeout_seconds)));
    deadline_->cancel = std::move(cancel);
}

ImapClient::~ImapClient() {
    logout();
}

void ImapClient::connect() {
    MailLibraries::initialize();
    session_ = vmime::net::session::create();
    const vmime::utility::url url(config_.use_ssl ? "imaps" : "imap", utf8(config_.host),
                                  static_cast<vmime::port_t>(config_.port));
    store_ = session_->getStore(url);
    store_->setProperty("auth.username", utf8(config_.username));
    store_->setProperty("auth.password", utf8(config_.password));
    if (!config_.use_ssl) {
        // Encrypt whenever the server can; a server without STARTTLS still
        // gets the plain connection the user chose.
        store_->setProperty("connection.tls", true);
        store_->setProperty("connection.tls.required", false);
    }
    store_->setCertificateVerifier(MailCertificateTrust::verifier(config_.ca_file));
    store_->setTimeoutHandlerFactory(vmime::make_shared<DeadlineTimeoutHandlerFactory>(deadline_));
    store_->connect();
}

vmime::net::folder::path ImapClient::folder_path(const QString& name) {
    char separator = '\0';
    if (auto imap = vmime::dynamicCast<vmime::net::imap::IMAPStore>(store_)) {
        if (auto connection = imap->getConnection())
            separator = connection->hierarchySeparator();
    }
    const QStringList levels =
        separator == '\0' ? QStringList{name} : name.split(QLatin1Char(separator), Qt::KeepEmptyParts);
    vmime::net::folder::path path;
    for (const QString& level : levels)
        path /= vmime::net::folder::path::component(utf8(level), vmime::charset(vmime::charsets::UTF_8));
    return path;
}

std::size_t ImapClient::open_folder_read_only(const QString& name) {
    if (folder_ && folder_->isOpen())
        folder_->close(false);
    folder_ = store_->getFolder(folder_path(name));
    folder_->open(vmime::net::folder::MODE_READ_ONLY, true);
    return folder_->getMessageCount();
}

void ImapClient::logout() noexcept {
    try {
        if (folder_ && folder_->isOpen())
            folder_->close(false);
    } catch (...) {
    }
    folder_.reset();
    try {
        if (store_ && store_->isConnected())
            store_->disconnect();
    } catch (...) {
    }
    store_.reset();
    session_.reset();
}

} // namespace brevlon
