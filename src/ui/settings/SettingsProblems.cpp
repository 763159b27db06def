/*
 * Records values that must stay on one line in a separate list, which messages() places after the
 * other problems.
 */
#include "ui/settings/SettingsProblems.h"

#include "services/imap/ImapConnectionTester.h"

namespace brevlon {

void SettingsProblems::check_single_line(const char* name, const QString& value) {
    if (ImapConnectionTester::has_control_character(value))
        multi_line_
            << QStringLiteral("%1 cannot contain line breaks or other control characters").arg(QLatin1String(name));
}

} // namespace brevlon
