/*
 * Answers keychain calls from a hash in the shared State, keyed by service, a slash and account. A
 * test that keeps its own pointer to that State can set the flags or inspect the entries between
 * calls.
 */
#include "support/FakeKeychainBackend.h"

namespace brevlon::test {

KeychainResult FakeKeychainBackend::read(const QString& service, const QString& account) {
    if (state_->time_out)
        return {KeychainResult::Status::TIMED_OUT, {}, QStringLiteral("timed out")};
    const auto it = state_->entries.constFind(service + QLatin1Char('/') + account);
    if (it == state_->entries.constEnd())
        return {KeychainResult::Status::NOT_FOUND, {}, QStringLiteral("Entry not found")};
    return {KeychainResult::Status::OK, it.value(), {}};
}

KeychainResult FakeKeychainBackend::write(const QString& service, const QString& account, const QString& secret) {
    if (state_->time_out)
        return {KeychainResult::Status::TIMED_OUT, {}, QStringLiteral("timed out")};
    // Checked before the insert, so a refused write leaves any earlier secret in place and
    // readable.
    if (state_->fail_writes)
        return {KeychainResult::Status::FAILED, {}, QStringLiteral("collection is locked")};
    state_->entries.insert(service + QLatin1Char('/') + account, secret);
    return {KeychainResult::Status::OK, {}, {}};
}

KeychainResult FakeKeychainBackend::remove(const QString& service, const QString& account) {
    state_->entries.remove(service + QLatin1Char('/') + account);
    return {KeychainResult::Status::OK, {}, {}};
}

} // namespace brevlon::test
