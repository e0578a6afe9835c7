/*
 * Supplies the file steps for replacing settings without a reader seeing half a file: a lock
 * between processes, a temporary file written beside the target, a rename or hard link into place,
 * and a flush to disk. An empty outcome means success; otherwise failureOf() turns errno into a
 * text and, for the cases callers can act on, a kind.
 */
#include "core/platform/settings_file_system.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/platform/descriptor_write.hpp"

namespace peakwell::settings_file_system {

namespace {

Failure failureOf(int error) {
    Failure failure;
    failure.text = std::strerror(error);
    if (error == ENOENT) failure.kind = Failure::Kind::missing;
    if (error == EEXIST) failure.kind = Failure::Kind::exists;
    // ENOTSUP and EOPNOTSUPP are the same number on some systems, which a switch would reject as
    // duplicate cases. Linux link() gives EPERM where the file system has no hard links.
    if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP) failure.kind = Failure::Kind::noHardLinks;
    return failure;
}

}  // namespace

// Appends to the text without clearing it, and a read that fails midway leaves there what came
// before.
Outcome readWhole(const std::filesystem::path& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failureOf(errno);
    Outcome outcome;
    char buffer[8192];
    for (;;) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            outcome = failureOf(errno);  // EISDIR for a folder in the file's place
            break;
        }
        if (count == 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return outcome;
}

ExclusiveLock::ExclusiveLock(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file made by another user may still be opened for reading,
    // which is all flock() needs.
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failure_ = failureOf(errno);
        return;
    }
    // Waits as long as another holder keeps the lock. It belongs to this opening of the file, so a
    // second ExclusiveLock on the same path waits even within one process.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        failure_ = failureOf(errno);
        ::close(fd);
        return;
    }
    handle_ = fd;
}

ExclusiveLock::~ExclusiveLock() {
    // Closing releases the lock. The file stays: removing it could let two processes lock
    // different files under one name.
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// Never overwrites: a name already taken fails with the kind "exists", where replace() would put
// the new file over it.
Outcome link(const std::filesystem::path& existing, const std::filesystem::path& newName) {
    if (::link(existing.c_str(), newName.c_str()) == 0) return std::nullopt;
    return failureOf(errno);
}

Outcome remove(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0) return std::nullopt;
    return failureOf(errno);
}

Outcome replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return std::nullopt;
    return failureOf(errno);
}

Outcome writeTemporary(const std::filesystem::path& target, std::string_view text, std::filesystem::path& temporary) {
    // Staying in the target's folder keeps a later rename within one file system, which rename()
    // requires. mkostemp fills in the X's in place, so "a.json" may become "a.json.tmp-k3Zq9B".
    std::string name = target.string() + ".tmp-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return failureOf(errno);
    temporary = name;
    bool written = writeAll(fd, text);
    // Saved at once, since close() may change errno. A failing close() counts as a failed write
    // too, but doesn't replace an earlier error.
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) return std::nullopt;
    ::unlink(name.c_str());
    return failureOf(error);
}

Outcome flush(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failureOf(errno);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced) return failureOf(error);
    // The rename itself is durable only once the folder is.
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Syncing the folder is an extra: its failure isn't reported, as the file's own data is
    // already synced.
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return std::nullopt;
}

}  // namespace peakwell::settings_file_system
