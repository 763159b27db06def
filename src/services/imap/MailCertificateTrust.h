#pragma once

#include <QString>

#include <vmime/security/cert/certificateVerifier.hpp>

namespace brevlon {

// Certificate checks for the mail library's TLS connections: the chain must
// lead to a trusted root and name the host. Roots are the system's, plus
// those of an extra PEM file when one is given (tests only).
class MailCertificateTrust {
  public:
    static vmime::shared_ptr<vmime::security::cert::certificateVerifier> verifier(const QString& extra_ca_file = {});
};

} // namespace brevlon
