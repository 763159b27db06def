#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace brevlon {

// Shared helpers for enumerations stored as their lower-case string values.
// An enumeration E provides: `template <> struct EnumInfo<E> { static constexpr std::array<const char*, N> names{...};
// };` with names in declaration order (enumerators 0..N-1).
template <typename E> struct EnumInfo;

template <typename E> QStringList enum_values() {
    QStringList out;
    for (const char* name : EnumInfo<E>::names)
        out << QString::fromLatin1(name);
    return out;
}

template <typename E> QString enum_value(E e) {
    return QString::fromLatin1(EnumInfo<E>::names[static_cast<size_t>(e)]);
}

template <typename E> std::optional<E> enum_from_value(const QString& value) {
    const auto& names = EnumInfo<E>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (value == QLatin1String(names[i]))
            return static_cast<E>(i);
    return std::nullopt;
}

// "['a', 'b', 'c']": the list form used in check messages.
inline QString quoted_list(const QStringList& values) {
    QStringList quoted;
    for (const QString& v : values)
        quoted << QStringLiteral("'%1'").arg(v);
    return QStringLiteral("[") + quoted.join(QStringLiteral(", ")) + QStringLiteral("]");
}

} // namespace brevlon
