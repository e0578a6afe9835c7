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

Json jsonFromValue(const SettingsValue& value) {
    return std::visit(
        [](const auto& held) -> Json {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, double>) {
                // JSON has no infinities or NaN; keep the file readable.
                if (!std::isfinite(held)) return Json(nullptr);
            }
            return Json(held);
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
    std::ifstream in(*file_, std::ios::binary);
    if (!in) return;  // a missing file is an empty store
    std::stringstream buffer;
    buffer << in.rdbuf();
    in.close();

    Json parsed = Json::parse(buffer.str(), nullptr, /*allow_exceptions=*/false);
    bool usable = parsed.is_object();
    std::map<std::string, SettingsValue> values;
    if (usable) {
        for (const auto& [key, json] : parsed.items()) {
            if (json.is_null()) continue;  // a non-finite double written earlier
            auto value = valueFromJson(json);
            if (!value) {
                usable = false;
                break;
            }
            values.emplace(key, std::move(*value));
        }
    }
    if (!usable) {
        std::error_code ignored;
        std::filesystem::path aside = *file_;
        aside += ".corrupt";
        std::filesystem::rename(*file_, aside, ignored);
        return;
    }
    values_ = std::move(values);
}

void SettingsStore::save() {
    if (!file_) return;
    Json root = Json::object();
    for (const auto& [key, value] : values_) root[key] = jsonFromValue(value);
    const std::string text = root.dump(2) + "\n";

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
    lastWriteError_.reset();
}

void SettingsStore::store(const std::string& key, SettingsValue value) {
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
