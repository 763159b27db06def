#pragma once

#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

namespace brevlon {

// Stored JSON texts (event payloads, audit details) are written in one
// compact form: ", " between items, ": " after keys, keys in the object's own
// order and every character outside ASCII as a \u escape.
class JsonText {
  public:
    static QString dump(const nlohmann::ordered_json& value);
    // Throws nlohmann::json::exception: parse_error, or out_of_range for a number too large.
    static nlohmann::ordered_json parse(const QString& text);

    // Throws std::invalid_argument for values JSON cannot hold (dates, bytes, ...).
    static nlohmann::ordered_json from_variant(const QVariant& value);
    static QVariant to_variant(const nlohmann::ordered_json& value);
    // A string value as text, null as a null QString, anything else as its JSON text.
    static QString text_of(const nlohmann::ordered_json& value);
};

} // namespace brevlon
