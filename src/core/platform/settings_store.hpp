#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/settings_document.hpp"

namespace peakwell {

class SerialQueue;

// The program's persistent key-value settings, kept in one JSON file
// (SettingsFile) and served from memory.
//
// A write is visible at once to every later read in this process. The
// setter changes memory, then sets that one key in the file and puts the new
// file in place before it returns, without waiting for the disk: the page
// cache outlives the process, so a kill right after a setter loses nothing,
// and a slider that writes on every move never waits for an fsync. The fsync
// that makes the change survive a system crash runs on the store's own
// background thread (at most one pending at a time; each covers every write
// before it), and the store waits for it when it goes away. Nothing else is
// written at shutdown.
//
// A file that cannot be read is left alone: the store reports it (through
// lastWriteError() and a line on standard error), serves defaults and keeps
// later changes in memory. A file that cannot be parsed is kept aside under
// a name of its own and the store starts empty. Other processes' changes to
// keys this store does not write are kept in the file but not read.
//
// All reads and writes happen on the main thread.
class SettingsStore {
public:
    // A store kept only in memory (no file).
    SettingsStore();
    // A store backed by `file`, loaded now.
    explicit SettingsStore(std::filesystem::path file);
    // Waits for the pending flush to the disk, if any.
    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;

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

    // The latest problem with the file (unreadable, unwritable, not flushed),
    // if any; cleared by the next successful write. Values stay in memory.
    const std::optional<std::string>& lastWriteError() const;
    const std::optional<std::filesystem::path>& file() const { return file_; }

private:
    struct Flush;

    void store(const std::string& key, const SettingsValue& value);
    void report(std::optional<std::string> problem) const;
    void flushInBackground();

    std::optional<std::filesystem::path> file_;
    SettingsDocument memory_;
    mutable std::optional<std::string> lastWriteError_;
    std::shared_ptr<Flush> flush_;  // shared with the background thread
    // Declared last: destroyed first, so its thread has finished (and the
    // last flush is done) before the fields above go away.
    std::unique_ptr<SerialQueue> flusher_;
};

}  // namespace peakwell
