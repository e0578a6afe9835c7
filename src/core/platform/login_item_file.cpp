/*
 * Keeps a login item as a single file that is replaced whole, removed or looked for. Success is an
 * empty optional and failure a message built by failure(), so checkPresent() hands its yes or no
 * back through `present`.
 */
#include "core/platform/login_item_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/platform/descriptor_write.hpp"

namespace peakwell::login_item_file {

std::string failure(const std::string& what, const std::filesystem::path& path, const std::string& reason) {
    return "cannot " + what + " " + path.string() + ": " + reason;
}

std::optional<std::string> writeReplacing(const std::filesystem::path& file, std::string_view contents) {
    const std::filesystem::path folder = file.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return failure("create the folder", folder, error.message());

    // The temporary file shares the target's folder because rename() works only within one file
    // system. mkostemp() overwrites the X's in this string, which then holds the real name for the
    // rename and the unlink.
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure("write in", folder, std::strerror(errno));
    // mkostemp() creates the file for its owner alone, hence the fchmod(). The contents are synced
    // before the rename, so a crash cannot leave the final name on a half-written file.
    const bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    // Kept because close() may change errno.
    const int savedErrno = errno;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string reason = std::strerror(written ? errno : savedErrno);
        ::unlink(temporary.c_str());
        return failure("write", file, reason);
    }
    return std::nullopt;
}

std::optional<std::string> remove(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    // When a parent in the path is not a folder, the file cannot exist either, so that counts as
    // removed.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
        return failure("remove", file, error.message());
    }
    return std::nullopt;
}

std::optional<std::string> checkPresent(const std::filesystem::path& file, bool& present) {
    present = false;
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    // Tested before `error`, which status() also sets for a missing file. Links are followed, so a
    // dangling one counts as absent.
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (error) return failure("read", file, error.message());
    if (status.type() != std::filesystem::file_type::regular) return failure("read", file, "not a file");
    present = true;
    return std::nullopt;
}

}  // namespace peakwell::login_item_file
