#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/platform/settings_document.hpp"

namespace peakwell {

// The settings file on disk, shared by every process of the user that
// writes settings (two instances of the program, or the program and a tool).
//
// Nothing here ever destroys a copy of the user's settings:
// - a file that exists but cannot be read is left exactly as it is, and
//   nothing is written over it while it stays unreadable;
// - a file that cannot be parsed is moved aside to the first free name of
//   "<file>.corrupt", "<file>.corrupt-2", "<file>.corrupt-3", ... (never over
//   an earlier copy) before anything new is written;
// - a write changes one key: under an advisory lock ("<file>.lock") it reads
//   the current file, sets that key in it and replaces the file through a
//   temporary file of its own ("<file>.tmp-XXXXXX") and rename(), so two
//   processes writing different keys both keep theirs and a reader sees
//   either the old or the new file, never a mix.
//
// store() returns once the new file is in place, without waiting for the
// disk: the data is in the system's page cache, which outlives the process
// (a kill right after store() loses nothing). flush() then makes it durable
// against a system crash; it waits for the disk and may run on any thread.
// Until then a system crash can lose the latest changes; that the file is
// not left empty by it rests on the file system writing a file replaced by
// rename() before the rename itself, as ext4 (data=ordered, the default) and
// btrfs do.
//
// Failures are returned as ready-to-show texts naming the file.
class SettingsFile {
public:
    explicit SettingsFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    struct Loaded {
        SettingsDocument document;           // empty unless the file was read
        std::optional<std::string> problem;  // why the file could not be used
    };
    // The file's document. A missing file is an empty document; one that
    // cannot be read is an empty document with a problem. One that cannot be
    // parsed is moved aside and gives an empty document (with a problem only
    // when it cannot be moved). Temporary files left by a writer that was
    // killed mid-write are removed.
    Loaded load() const;

    // Sets `key` to `value` in the file, as described above. When the current
    // file cannot be parsed, it is moved aside and `whole` (with the key set)
    // is written in its place. Returns the failure, or nothing.
    std::optional<std::string> store(const std::string& key, const SettingsValue& value,
                                     const SettingsDocument& whole) const;

    // Waits until the file's current contents and name are on the disk.
    std::optional<std::string> flush() const;

    // The name the n-th saved-aside copy gets (n from 1).
    std::filesystem::path corruptCopyPath(int n) const;

private:
    std::filesystem::path path_;
};

}  // namespace peakwell
