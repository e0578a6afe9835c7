/*
 * Reads, writes and removes one desktop entry file, which serves as the on/off switch for starting
 * at login. The constructor fixes the file's path, and no result is cached, so enabled() reopens
 * and parses the file on each call. enable() builds the whole text with contents() and hands it to
 * login_item_file, as disable() does with the removal. The outcome of enabled() is either a bool
 * or an error message.
 */
#include "core/platform/autostart_entry.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/platform/desktop_entry_text.hpp"
#include "core/platform/login_item_file.hpp"

namespace peakwell {
namespace {

using login_item_file::failure;

// The key and value of a "key=value" line, whitespace around the '='
// ignored; false for comments and lines without one.
bool keyValue(const std::string& line, std::string& key, std::string& value) {
    const auto equals = line.find('=');
    // Finding an '=' proves the line is not empty, so line[0] may be read after that test.
    if (equals == std::string::npos || line[0] == '#') return false;
    auto trim = [](const std::string& text) {
        const auto first = text.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    // Only the first '=' splits the line: "Exec = a=b" gives the key "Exec" and the value "a=b".
    key = trim(line.substr(0, equals));
    value = trim(line.substr(equals + 1));
    return true;
}

}  // namespace

AutostartEntry::AutostartEntry(const std::filesystem::path& configFolder)
    : file_(configFolder / "autostart" / fileName) {}

std::variant<bool, std::string> AutostartEntry::enabled() const {
    bool present = false;
    if (auto error = login_item_file::checkPresent(file_, present)) return *error;
    if (!present) return false;
    std::ifstream in(file_);
    if (!in) return failure("read", file_, std::strerror(errno));

    // Keys count only inside the main group, so a Hidden=true before it or under another header
    // changes nothing.
    bool inEntryGroup = false;
    std::string line, key, value;
    while (std::getline(in, line)) {
        // getline() leaves the '\r' of a CRLF ending in place, which would make the header and
        // value comparisons fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntryGroup || !keyValue(line, key, value)) continue;
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    // The loop ends at end of file and on a read error alike; bad() tells them apart, so a
    // half-read file is not reported as enabled.
    if (in.bad()) return failure("read", file_, std::strerror(errno));
    return true;
}

std::optional<std::string> AutostartEntry::enable(const std::filesystem::path& executable) const {
    return login_item_file::writeReplacing(file_, contents(executable));
}

std::optional<std::string> AutostartEntry::disable() const { return login_item_file::remove(file_); }

std::string AutostartEntry::contents(const std::filesystem::path& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Peakwell\n"
           "Comment=Live channel meters of TotalMix FX\n"
           "Exec=" +
           desktopEntryExecArgument(executable.string()) +
           "\n"
           // A session skips the entry once the program is gone (uninstalled)
           // instead of failing to start it.
           "TryExec=" +
           desktopEntryString(executable.string()) +
           "\n"
           "Icon=peakwell\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace peakwell
