/*
 * Builds the certificate verifier for the mail library out of the root certificates that Qt
 * supplies. Each certificate crosses from Qt to the mail library as DER bytes. The system's roots
 * are converted on the first request and kept for the life of the process; a request that names an
 * extra PEM file adds that file's certificates to its own copy of the list.
 */
#include "services/imap/MailCertificateTrust.h"

#include "utils/Logger.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <vector>
#include <vmime/security/cert/X509Certificate.hpp>
#include <vmime/security/cert/defaultCertificateVerifier.hpp>

namespace brevlon {

namespace {

const Logger logger = Logger::module(QStringLiteral("services.imap.certificate_trust"));

using CertificateList = std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>>;

void append_converted(const QList<QSslCertificate>& certificates, CertificateList& out) {
    for (const QSslCertificate& certificate : certificates) {
        const QByteArray der = certificate.toDer();
        if (der.isEmpty())
            continue;
        try {
            auto converted = vmime::security::cert::X509Certificate::import(
                reinterpret_cast<const vmime::byte_t*>(der.constData()), static_cast<size_t>(der.size()));
            if (converted)
                out.push_back(converted);
        } catch (const std::exception&) {
            // A root the TLS library cannot read simply is not trusted.
        }
    }
}

// Converting the system's roots takes a moment; do it once per process.
const CertificateList& system_roots() {
    // A function-local static is initialised once even when several threads get here together, so
    // the conversion is not repeated.
    static const CertificateList roots = [] {
        CertificateList list;
        append_converted(QSslConfiguration::systemCaCertificates(), list);
        logger.debug(QStringLiteral("Loaded %1 system root certificates").arg(list.size()));
        return list;
    }();
    return roots;
}

} // namespace

vmime::shared_ptr<vmime::security::cert::certificateVerifier>
MailCertificateTrust::verifier(const QString& extra_ca_file) {
    // This has to be a copy: the extra certificates appended below must not reach the shared list
    // that later callers start from.
    CertificateList roots = system_roots();
    if (!extra_ca_file.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(extra_ca_file, QSsl::Pem);
        // An unreadable file is logged but not fatal; the verifier then works with the system's
        // roots alone.
        if (extra.isEmpty())
            logger.warning(QStringLiteral("No CA certificate could be read from %1").arg(extra_ca_file));
        append_converted(extra, roots);
    }
    auto verifier = vmime::make_shared<vmime::security::cert::defaultCertificateVerifier>();
    verifier->setX509RootCAs(roots);
    return verifier;
}

} // namespace brevlon
