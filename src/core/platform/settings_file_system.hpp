#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file operations the settings file is made of, one implementation per
// system (posix/, windows/): paths go to the system in its own form (UTF-16 on
// Windows), errors come back as values with the system's text.
namespace peakwell::settings_file_system {

struct Failure {
    enum class Kind { other, missing, exists, noHardLinks };
    Kind kind = Kind::other;
    std::string text;  // the system's description
};
using Outcome = std::optional<Failure>;  // nothing on success

// The whole file, or why not (`missing` when there is none).
Outcome readWhole(const std::filesystem::path& path, std::string& text);

// An exclusive lock on `path` (made when missing), held until destruction;
// released by the system too when the process ends, so a killed holder never
// leaves it held. Waits while another process holds it.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const std::filesystem::path& path);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    const Outcome& failure() const { return failure_; }

private:
    std::intptr_t handle_ = -1;
    Outcome failure_;
};

// A second name for an existing file; `exists` when the new name is taken,
// `noHardLinks` where the file system has none.
Outcome link(const std::filesystem::path& existing, const std::filesystem::path& newName);
Outcome remove(const std::filesystem::path& path);
// Moves `from` onto `to` in one step, replacing it: a reader sees the old or
// the new file, never neither and never a mix.
Outcome replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Writes `text` to a new file of its own beside `target`, named
// "<target>.tmp-" and a unique ending, and closes it; its name in `temporary`.
Outcome writeTemporary(const std::filesystem::path& target, std::string_view text, std::filesystem::path& temporary);
// Waits until the file's contents, and its name in its folder, are on the disk.
Outcome flush(const std::filesystem::path& path);

}  // namespace peakwell::settings_file_system
