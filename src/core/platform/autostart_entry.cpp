#include "core/platform/autostart_entry.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "core/platform/descriptor_write.hpp"
#include "core/platform/desktop_entry_text.hpp"

namespace peakwell {
namespace {

std::string failure(const std::string& what, const std::filesystem::path& path, const std::string& reason) {
    return "cannot " + what + " " + path.string() + ": " + reason;
}

// The key and value of a "key=value" line, whitespace around the '='
// ignored; false for comments and lines without one.
bool keyValue(const std::string& line, std::string& key, std::string& value) {
    const auto equals = line.find('=');
    if (equals == std::string::npos || line[0] == '#') return false;
    auto trim = [](const std::string& text) {
        const auto first = text.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        return text.substr(first, text.find_last_not_of(" \t") - first + 1);
    };
    key = trim(line.substr(0, equals));
    value = trim(line.substr(equals + 1));
    return true;
}

}  // namespace

AutostartEntry::AutostartEntry(const std::filesystem::path& configFolder)
    : file_(configFolder / "autostart" / fileName) {}

std::variant<bool, std::string> AutostartEntry::enabled() const {
    std::error_code error;
    const auto status = std::filesystem::status(file_, error);
    if (status.type() == std::filesystem::file_type::not_found) return false;
    if (error) return failure("read", file_, error.message());
    if (status.type() != std::filesystem::file_type::regular) return failure("read", file_, "not a file");
    std::ifstream in(file_);
    if (!in) return failure("read", file_, std::strerror(errno));

    bool inEntryGroup = false;
    std::string line, key, value;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntryGroup || !keyValue(line, key, value)) continue;
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    if (in.bad()) return failure("read", file_, std::strerror(errno));
    return true;
}

std::optional<std::string> AutostartEntry::enable(const std::filesystem::path& executable) const {
    const std::filesystem::path folder = file_.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return failure("create the folder", folder, error.message());

    std::string temporary = (folder / ("." + std::string(fileName) + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure("write in", folder, std::strerror(errno));
    // The mode desktops give the entries they write (mkstemp's is 0600);
    // nothing in it is private.
    const bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, contents(executable)) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file_.c_str()) != 0) {
        const std::string reason = std::strerror(written ? errno : savedErrno);
        ::unlink(temporary.c_str());
        return failure("write", file_, reason);
    }
    return std::nullopt;
}

std::optional<std::string> AutostartEntry::disable() const {
    std::error_code error;
    std::filesystem::remove(file_, error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
        return failure("remove", file_, error.message());
    }
    return std::nullopt;
}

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
