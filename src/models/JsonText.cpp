/*
 * Writes JSON in the stored text form, parses it, and converts between JSON and Qt variants.
 * Writing recurses through objects and arrays and sends keys and strings through one escaping
 * routine, while other values use the library's own output. The variant conversions also recurse,
 * but Qt maps sort their keys, so an object's key order does not survive a trip through a variant.
 */
#include "models/JsonText.h"

#include <QMetaType>

#include <cstdio>
#include <stdexcept>

namespace brevlon {

namespace {

void append_string(std::string& out, const std::string& utf8) {
    out += '"';
    const QString text = QString::fromStdString(utf8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        default:
            if (u < 0x20 || u > 0x7e) {
                // UTF-16 units, so characters beyond the BMP come out as surrogate pairs.
                char buffer[8];
                // Six characters and the terminating zero take 7 of the 8 bytes, as a 16-bit unit
                // never needs more than four hex digits.
                std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(u));
                out += buffer;
            } else {
                out += static_cast<char>(u);
            }
        }
    }
    out += '"';
}

// Calls itself for nested values, so stack use grows with nesting depth. An object with a = [1,2]
// comes out as {"a": [1, 2]}, and empty containers as {} and [].
void append(std::string& out, const nlohmann::ordered_json& value) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first)
                out += ", ";
            first = false;
            append_string(out, key);
            out += ": ";
            append(out, item);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out += ", ";
            first = false;
            append(out, item);
        }
        out += ']';
    } else if (value.is_string()) {
        append_string(out, value.get<std::string>());
    } else {
        // The library writes a NaN or infinite number as null.
        out += value.dump(); // numbers, booleans, null
    }
}

} // namespace

QString JsonText::dump(const nlohmann::ordered_json& value) {
    std::string out;
    append(out, value);
    return QString::fromStdString(out);
}

// The text must be one complete JSON value, so an empty string throws parse_error.
nlohmann::ordered_json JsonText::parse(const QString& text) {
    return nlohmann::ordered_json::parse(text.toStdString());
}

nlohmann::ordered_json JsonText::from_variant(const QVariant& value) {
    // In Qt 6 a variant holding a null QString is not itself null, so it passes this test and
    // becomes "". Callers that want JSON null must pass a null variant, as text_or_null() returns.
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    // Kept apart from the signed types so that values above 9223372036854775807 do not turn
    // negative.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        // toList() also accepts a string list, turning each string into a variant, so both list
        // types share this loop. An unsupported item throws and no partial array is returned.
        for (const QVariant& item : value.toList())
            array.push_back(from_variant(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        const QVariantMap map = value.toMap();
        // QVariantMap iterates in key order, so the object's keys come out sorted.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = from_variant(it.value());
        return object;
    }
    case QMetaType::QVariantHash: {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        const QVariantHash hash = value.toHash();
        // A hash has no defined order, so equal hashes may give their keys in different orders.
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            object[it.key().toStdString()] = from_variant(it.value());
        return object;
    }
    default:
        throw std::invalid_argument(
            QStringLiteral("Object of type %1 is not JSON serializable").arg(value.typeName()).toStdString());
    }
}

QVariant JsonText::to_variant(const nlohmann::ordered_json& value) {
    if (value.is_null())
        return QVariant();
    if (value.is_boolean())
        return value.get<bool>();
    // Has to come before the integer test, which is also true for unsigned numbers and would push
    // large ones through a signed type. A parsed 5 becomes qulonglong, a parsed -5 qlonglong.
    if (value.is_number_unsigned())
        return QVariant::fromValue(value.get<qulonglong>());
    if (value.is_number_integer())
        return QVariant::fromValue(value.get<qlonglong>());
    if (value.is_number_float())
        return value.get<double>();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_array()) {
        QVariantList list;
        for (const auto& item : value)
            list << to_variant(item);
        return list;
    }
    // Objects are what remains after the tests above. The map sorts their keys, so the original
    // order is lost.
    QVariantMap map;
    for (const auto& [key, item] : value.items())
        map.insert(QString::fromStdString(key), to_variant(item));
    return map;
}

QString JsonText::text_of(const nlohmann::ordered_json& value) {
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Uses the library's compact form, not that of dump() above: an array of 1 and 2 gives "[1,2]"
    // here and "[1, 2]" there.
    return QString::fromStdString(value.dump());
}

} // namespace brevlon
