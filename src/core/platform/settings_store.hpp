#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace peakwell {

// A stored setting with the type it was stored with.
using SettingsValue = std::variant<std::string, std::int64_t, double, bool, std::vector<std::string>>;

// The program's persistent key-value settings: one JSON object in a file,
// each member a key with its value in its JSON type. Every write goes to
// disk at once and atomically (temporary file, fsync, rename), so a crash
// never leaves a half-written file and nothing needs saving at shutdown.
// A file that cannot be read as such an object counts as empty and is moved
// aside to "<file>.corrupt" rather than overwritten (if it cannot be moved,
// the store keeps its values in memory only). Integers are written without
// a fraction and doubles always with one, so types survive a reload.
// Members this store cannot hold (objects, null, mixed arrays), for example
// from a hand edit, are not readable but are kept in the file as they are.
//
// All reads and writes happen on the main thread.
class SettingsStore {
public:
    // A store kept only in memory (no file).
    SettingsStore() = default;
    // A store backed by `file`, loaded now.
    explicit SettingsStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME/peakwell/defaults.json, else ~/.config/peakwell/defaults.json.
    static std::filesystem::path standardLocation();

    std::optional<SettingsValue> objectForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;
    // The stored integer; a double is truncated, a boolean is 0 or 1, a
    // string holding a whole decimal number is read as one; 0 otherwise.
    std::int64_t integerForKey(const std::string& key) const;
    // The stored boolean; a non-zero number counts as true; false otherwise.
    bool boolForKey(const std::string& key) const;

    void setObject(const std::string& key, const std::string& value);
    void setObject(const std::string& key, const std::vector<std::string>& value);
    void setInteger(const std::string& key, std::int64_t value);
    void setBool(const std::string& key, bool value);
    void setDouble(const std::string& key, double value);

    // The last write's failure, if any (for diagnostics; values stay in memory).
    const std::optional<std::string>& lastWriteError() const { return lastWriteError_; }
    const std::optional<std::filesystem::path>& file() const { return file_; }

private:
    void store(const std::string& key, SettingsValue value);
    void load();
    void save();

    std::optional<std::filesystem::path> file_;
    std::map<std::string, SettingsValue> values_;
    std::map<std::string, std::string> foreign_;  // unreadable members, as JSON text
    std::optional<std::string> lastWriteError_;
    bool writesBlocked_ = false;  // an unparsable file could not be moved aside
};

}  // namespace peakwell
