#include "core/platform/settings_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace peakwell {

namespace {

using Json = nlohmann::ordered_json;

std::optional<SettingsValue> valueFromJson(const Json& json) {
    switch (json.type()) {
        case Json::value_t::string:
            return SettingsValue(json.get<std::string>());
        case Json::value_t::boolean:
            return SettingsValue(json.get<bool>());
        case Json::value_t::number_integer:
            return SettingsValue(json.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            const auto value = json.get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(INT64_MAX)) return SettingsValue(static_cast<double>(value));
            return SettingsValue(static_cast<std::int64_t>(value));
        }
        case Json::value_t::number_float:
            return SettingsValue(json.get<double>());
        case Json::value_t::array: {
            std::vector<std::string> strings;
            for (const auto& element : json) {
                if (!element.is_string()) return std::nullopt;
                strings.push_back(element.get<std::string>());
            }
            return SettingsValue(std::move(strings));
        }
        default:
            return std::nullopt;
    }
}

std::string jsonText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A double as JSON: the shortest text that reads back to the same value,
// always with a fraction ("1.0", "0.25", "1.0e+20") so that it reloads as a
// double. JSON has no infinities or NaN; those are written as null.
std::string doubleText(double value) {
    if (!std::isfinite(value)) return "null";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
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

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const auto written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

std::filesystem::path SettingsStore::standardLocation() {
    std::filesystem::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "peakwell" / "defaults.json";
}

void SettingsStore::load() {
    values_.clear();
    foreign_.clear();
    std::ifstream in(*file_, std::ios::binary);
    if (!in) return;  // a missing file is an empty store
    std::stringstream buffer;
    buffer << in.rdbuf();
    in.close();

    const Json parsed = Json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
        std::error_code error;
        std::filesystem::path aside = *file_;
        aside += ".corrupt";
        std::filesystem::rename(*file_, aside, error);
        if (error) {
            // Never write over a file we could not read and could not keep.
            writesBlocked_ = true;
            lastWriteError_ = "the unreadable settings file could not be moved aside: " + error.message();
        }
        return;
    }
    for (const auto& [key, json] : parsed.items()) {
        if (auto value = valueFromJson(json)) {
            values_.emplace(key, std::move(*value));
        } else {
            foreign_.emplace(key, jsonText(json));
        }
    }
}

void SettingsStore::save() {
    if (!file_) return;
    if (writesBlocked_) return;

    // One member per line, keys in order, each value in its JSON type.
    std::string text = "{";
    bool first = true;
    auto member = [&](const std::string& key, const std::string& value) {
        text += first ? "\n  " : ",\n  ";
        first = false;
        text += jsonText(Json(key));
        text += ": ";
        text += value;
    };
    auto value = values_.begin();
    auto foreign = foreign_.begin();
    while (value != values_.end() || foreign != foreign_.end()) {
        if (foreign == foreign_.end() || (value != values_.end() && value->first < foreign->first)) {
            member(value->first, valueText(value->second));
            ++value;
        } else {
            member(foreign->first, foreign->second);
            ++foreign;
        }
    }
    text += first ? "}\n" : "\n}\n";

    std::error_code error;
    std::filesystem::create_directories(file_->parent_path(), error);
    std::filesystem::path temporary = *file_;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        lastWriteError_ = std::strerror(errno);
        return;
    }
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file_->c_str()) != 0) {
        lastWriteError_ = std::strerror(written ? errno : savedErrno);
        ::unlink(temporary.c_str());
        return;
    }
    // Make the rename itself durable.
    const auto folder = file_->parent_path().empty() ? std::filesystem::path(".") : file_->parent_path();
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    lastWriteError_.reset();
}

void SettingsStore::store(const std::string& key, SettingsValue value) {
    foreign_.erase(key);
    values_[key] = std::move(value);
    save();
}

std::optional<SettingsValue> SettingsStore::objectForKey(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> SettingsStore::stringForKey(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
    return std::nullopt;
}

std::optional<std::vector<std::string>> SettingsStore::stringArrayForKey(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    if (const auto* strings = std::get_if<std::vector<std::string>>(&found->second)) return *strings;
    return std::nullopt;
}

std::int64_t SettingsStore::integerForKey(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return 0;
    const auto& value = found->second;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    if (const auto* real = std::get_if<double>(&value)) {
        if (!std::isfinite(*real) || std::fabs(*real) >= 9.2e18) return 0;
        return static_cast<std::int64_t>(*real);
    }
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::int64_t parsed = 0;
        const auto* end = text->data() + text->size();
        const auto [ptr, ec] = std::from_chars(text->data(), end, parsed);
        if (ec == std::errc() && ptr == end) return parsed;
    }
    return 0;
}

bool SettingsStore::boolForKey(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return false;
    const auto& value = found->second;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer != 0;
    if (const auto* real = std::get_if<double>(&value)) return *real != 0;
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text == "YES" || *text == "yes" || *text == "true" || *text == "1";
    }
    return false;
}

void SettingsStore::setObject(const std::string& key, const std::string& value) { store(key, value); }
void SettingsStore::setObject(const std::string& key, const std::vector<std::string>& value) { store(key, value); }
void SettingsStore::setInteger(const std::string& key, std::int64_t value) { store(key, value); }
void SettingsStore::setBool(const std::string& key, bool value) { store(key, value); }
void SettingsStore::setDouble(const std::string& key, double value) { store(key, value); }

}  // namespace peakwell
