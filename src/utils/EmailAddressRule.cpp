#include "utils/EmailAddressRule.h"

namespace brevlon {

namespace {

bool is_letter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool is_domain_character(char16_t c) {
    return is_letter(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

bool is_local_character(char16_t c) {
    return is_domain_character(c) || c == u'_' || c == u'%' || c == u'+';
}

} // namespace

// [A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}, whole, checked by hand: it
// runs for every row of an import. The last label holds no dot, so the dot
// before it is the domain's last one.
bool EmailAddressRule::matches(const QString& address) {
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0)
        return false;
    const char16_t* s = reinterpret_cast<const char16_t*>(address.utf16());
    const qsizetype n = address.size();
    for (qsizetype i = 0; i < at; ++i) {
        if (!is_local_character(s[i]))
            return false;
    }
    qsizetype last_dot = -1;
    for (qsizetype i = at + 1; i < n; ++i) {
        if (!is_domain_character(s[i]))
            return false;
        if (s[i] == u'.')
            last_dot = i;
    }
    if (last_dot <= at + 1 || n - last_dot - 1 < 2)
        return false;
    for (qsizetype i = last_dot + 1; i < n; ++i) {
        if (!is_letter(s[i]))
            return false;
    }
    return true;
}

} // namespace brevlon
