/*
 * Checks and normalises the fields of a tag and maps them to and from a table row. Text coming in
 * through the constructor or the setters is trimmed and matched before it is stored, while a row
 * read back through load_columns goes straight into the fields. The column list, the value list
 * and the loader share one order.
 */
#include "models/Tag.h"

#include "models/ValidationError.h"

#include <QRegularExpression>

namespace brevlon {

// The name is checked before the color, so when both are bad the name error is the one thrown.
Tag::Tag(const QString& name, const QString& description, const QString& color) {
    set_name(name);
    description_ = description;
    set_color(color);
}

void Tag::set_name(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        throw ValidationError(QStringLiteral("Tag name is required"));
    // Length is measured after trimming, so 50 letters with spaces around them still pass. The
    // member is assigned last, and a failed check leaves the old name in place.
    if (trimmed.size() > 50)
        throw ValidationError(QStringLiteral("Tag name must be 50 characters or less"));
    static const QRegularExpression pattern(QString::fromLatin1(TAG_NAME_PATTERN));
    if (!pattern.match(trimmed).hasMatch())
        throw ValidationError(
            QStringLiteral("Tag name can only contain letters, numbers, hyphens, underscores, and spaces"));
    name_ = trimmed;
}

void Tag::set_color(const QString& value) {
    if (value.isNull()) {
        color_ = QString();
        return;
    }
    QString c = value.trimmed();
    if (c.isEmpty()) {
        color_ = QString();
        return;
    }
    // The leading # is optional on input: "3498DB" becomes "#3498DB" here, passes the pattern and
    // is stored as "#3498db". Short forms such as "#fff" are refused, as exactly six digits are
    // needed.
    if (!c.startsWith(QLatin1Char('#')))
        c.prepend(QLatin1Char('#'));
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (!pattern.match(c).hasMatch())
        throw ValidationError(QStringLiteral("Color must be a valid hex code (e.g., #3498db)"));
    color_ = c.toLower();
}

QVariantMap Tag::to_dict() const {
    QVariantMap map;
    add_common(map);
    map.insert(QStringLiteral("name"), name_);
    map.insert(QStringLiteral("description"), text_or_null(description_));
    map.insert(QStringLiteral("color"), text_or_null(color_));
    map.insert(QStringLiteral("usage_count"), usage_count_);
    return map;
}

const QStringList& Tag::columns() {
    static const QStringList cols{QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("color"),
                                  QStringLiteral("usage_count")};
    return cols;
}

QVariantList Tag::column_values() const {
    return {name_, text_or_null(description_), text_or_null(color_), usage_count_};
}

// Reads name, description, color and usage_count at offsets 0 to 3 from first.
void Tag::load_columns(const Statement& row, int first) {
    name_ = row.text(first);
    description_ = text_at(row, first + 1);
    color_ = text_at(row, first + 2);
    usage_count_ = static_cast<int>(row.int64(first + 3));
}

} // namespace brevlon
