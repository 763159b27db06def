#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace brevlon {

// The personalisation token syntax shared by the whole system: two opening
// braces, one or more word characters (letters and digits of any script, and
// "_"), two closing braces. "{{ first_name }}" and "{first_name}" are not tokens.
class TokenSyntax {
  public:
    struct Match {
        qsizetype begin = -1; // index of the first "{"
        qsizetype end = -1;   // index just past the last "}"
        QStringView name;
    };

    // The first token at or after `from`; begin is -1 when there is none.
    static Match find_next(QStringView text, qsizetype from);
    // Distinct names, in order of first occurrence.
    static QStringList extract(QStringView text);
    // True for one or more word characters.
    static bool is_token_name(QStringView name);
    // True when the name has at least one letter or digit.
    static bool has_letter_or_digit(QStringView name);
    static QString token(const QString& name) { return QStringLiteral("{{") + name + QStringLiteral("}}"); }

    // Replaces every token with a value in `values`; tokens without one stay as
    // written and their names are appended once to `missing` (when given).
    static QString replace(QStringView text, const QHash<QString, QString>& values, QStringList* missing = nullptr);
    static QString replace(QStringView text, const QMap<QString, QString>& values, QStringList* missing = nullptr);
};

} // namespace brevlon
