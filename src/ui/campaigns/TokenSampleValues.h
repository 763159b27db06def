#pragma once

#include <QMap>
#include <QString>

namespace brevlon {

// Realistic stand-ins for token values, used wherever a template is shown
// before it is sent: the editor's preview, the token editor's system tokens
// and the template preview dialog.
class TokenSampleValues {
  public:
    // The values read when asked: organisation name and address from the
    // settings (or stand-ins), and today's month, year and day.
    static QMap<QString, QString> live_values();
    // The fixed table plus the live values.
    static QMap<QString, QString> all_values();
    // The value of `token` in `values`, else "[token]".
    static QString value_for(const QString& token, const QMap<QString, QString>& values);
    // The unsubscribe and preferences links block with "#" targets, on one line.
    static QString unsubscribe_links_sample();

    static inline const QString DEFAULT_ORGANIZATION_NAME = QStringLiteral("Your Organization");
    static inline const QString DEFAULT_ORGANIZATION_ADDRESS = QStringLiteral("123 Main Street\nAnytown, CA 90210");
};

} // namespace brevlon
