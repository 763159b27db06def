#pragma once

#include <QString>

namespace vmime {
class exception;
}

namespace brevlon::ImapErrorText {

// The server's own words when it gave any (without tag and status word),
// else the library's.
QString reason(const vmime::exception& e);
// A refusal by the server (login, folder, command) rather than a network failure.
bool is_protocol_error(const vmime::exception& e);

} // namespace brevlon::ImapErrorText
