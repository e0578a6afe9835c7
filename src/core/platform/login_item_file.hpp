#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace peakwell::login_item_file {

// The file operations of the file-based login items (the XDG autostart entry,
// the LaunchAgent), each failure a message naming the file.

// Writes `contents` beside `file` and renames it into place (creating the
// folders it needs), so the session never reads half an item. Mode 0644, as
// desktops give the items they write: nothing in it is private.
std::optional<std::string> writeReplacing(const std::filesystem::path& file, std::string_view contents);

// Removes `file`; one already absent is no failure.
std::optional<std::string> remove(const std::filesystem::path& file);

// Whether `file` is there as a regular file; the message when that cannot be
// told or something else is there.
std::optional<std::string> checkPresent(const std::filesystem::path& file, bool& present);

// "cannot WHAT PATH: REASON"
std::string failure(const std::string& what, const std::filesystem::path& path, const std::string& reason);

}  // namespace peakwell::login_item_file
