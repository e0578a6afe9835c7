/*
 * Converts between the settings file's JSON text and a SettingsDocument. Parsing sorts each member
 * by type into values, or as compact JSON text into foreign; writing merges the two maps back into
 * one object. A key sits in at most one of the maps, a rule that parse() and set() both keep and
 * text() depends on, since it would write a shared key twice.
 */
#include "core/platform/settings_document.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

namespace peakwell {

namespace {

using Json = nlohmann::ordered_json;

std::optional<SettingsValue> valueFromJson(const Json& json) {
    switch (json.type()) {
        case Json::value_t::string: return SettingsValue(json.get<std::string>());
        case Json::value_t::boolean: return SettingsValue(json.get<bool>());
        case Json::value_t::number_integer: return SettingsValue(json.get<std::int64_t>());
        // The parser gives non-negative integers this type, so a plain 2 lands here and becomes an
        // int64. From 2^63 up the number no longer fits and is held as a double.
        case Json::value_t::number_unsigned: {
            const auto value = json.get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(INT64_MAX)) return SettingsValue(static_cast<double>(value));
            return SettingsValue(static_cast<std::int64_t>(value));
        }
        case Json::value_t::number_float: return SettingsValue(json.get<double>());
        case Json::value_t::array: {
            std::vector<std::string> strings;
            for (const auto& element : json) {
                // One element of another type makes the whole array foreign; an empty array passes
                // and becomes an empty string list.
                if (!element.is_string()) return std::nullopt;
                strings.push_back(element.get<std::string>());
            }
            return SettingsValue(std::move(strings));
        }
        default: return std::nullopt;
    }
}

// The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
// throw.
std::string jsonText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A double as JSON: the shortest text that reads back to the same value,
// always with a fraction ("1.0", "0.25", "1.0e+20") so that it reloads as a
// double. JSON has no infinities or NaN; those are written as null.
std::string doubleText(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // The fraction goes before an exponent, otherwise at the end: 1e-07 has its e at index 1 and
    // becomes 1.0e-07.
    if (text.find('.') == std::string::npos) {
        const auto exponent = text.find('e');
        text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
    }
    return text;
}

std::string valueText(const SettingsValue& value) {
    return std::visit(
        [](const auto& held) -> std::string {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, double>) {
                return doubleText(held);
            } else if constexpr (std::is_same_v<T, bool>) {
                return held ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return std::to_string(held);
            } else {
                return jsonText(Json(held));
            }
        },
        value);
}

}  // namespace

std::optional<SettingsDocument> SettingsDocument::parse(std::string_view text) {
    const Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    // With exceptions off a syntax error yields a discarded value, which is not an object, so this
    // one test also rejects broken and empty text.
    if (!parsed.is_object()) return std::nullopt;
    SettingsDocument document;
    for (const auto& [key, json] : parsed.items()) {
        if (auto value = valueFromJson(json)) {
            document.values.insert_or_assign(key, std::move(*value));
            document.foreign.erase(key);
        } else {
            document.foreign.insert_or_assign(key, jsonText(json));
            document.values.erase(key);
        }
    }
    return document;
}

std::string SettingsDocument::text() const {
    std::string text = "{";
    bool first = true;
    auto member = [&](const std::string& key, const std::string& value) {
        text += first ? "\n  " : ",\n  ";
        first = false;
        text += jsonText(Json(key));
        text += ": ";
        text += value;
    };
    // Both maps are sorted, so the smaller front key goes next: with values a, c and foreign b the
    // passes write a, b, c. The fixed order lets SettingsFile::store() compare texts to see that
    // nothing changed.
    auto value = values.begin();
    auto other = foreign.begin();
    while (value != values.end() || other != foreign.end()) {
        if (other == foreign.end() || (value != values.end() && value->first < other->first)) {
            member(value->first, valueText(value->second));
            ++value;
        } else {
            member(other->first, other->second);
            ++other;
        }
    }
    text += first ? "}\n" : "\n}\n";
    return text;
}

void SettingsDocument::set(const std::string& key, SettingsValue value) {
    foreign.erase(key);
    values.insert_or_assign(key, std::move(value));
}

}  // namespace peakwell
