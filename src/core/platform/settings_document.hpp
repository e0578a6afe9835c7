#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace peakwell {

// A stored setting with the type it was stored with.
using SettingsValue = std::variant<std::string, std::int64_t, double, bool, std::vector<std::string>>;

// The contents of the settings file: one JSON object, each member a key with
// its value in its JSON type. Members of types the store cannot hold
// (objects, null, mixed arrays), for example from a hand edit, are kept as
// their JSON text so that writing the document back loses nothing.
struct SettingsDocument {
    std::map<std::string, SettingsValue> values;
    std::map<std::string, std::string> foreign;  // key -> the member's JSON text

    // The document of a file's text; nothing when the text is not one JSON object.
    static std::optional<SettingsDocument> parse(std::string_view text);

    // One member per line, keys in order. Integers are written without a
    // fraction and doubles always with one, so types survive a reload.
    std::string text() const;

    // Sets `key` to `value`, replacing a foreign member of that name.
    void set(const std::string& key, SettingsValue value);
};

}  // namespace peakwell
