#include "core/platform/settings_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/platform/descriptor_write.hpp"

namespace peakwell {

namespace {

namespace fs = std::filesystem;

// The most saved-aside copies looked for before giving up on a free name.
constexpr int corruptCopyLimit = 10'000;

const char* const lostChanges = "settings changed now last only until the program ends";

std::string failure(const fs::path& path, const std::string& what, int error) {
    return path.string() + " " + what + " (" + std::strerror(error) + "); ";
}

// A whole file's bytes, or the errno of the failure (ENOENT when missing).
struct FileText {
    std::string text;
    int error = 0;
};

FileText readWhole(const fs::path& path) {
    FileText result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    char buffer[8192];
    for (;;) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            result.error = errno;  // EISDIR for a folder in the file's place
            break;
        }
        if (count == 0) break;
        result.text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return result;
}

// The advisory lock every writer of the file holds while it reads, changes
// and replaces it. Released when the object goes, or by the system when the
// process ends, so a killed writer never leaves it held.
class WriteLock {
public:
    explicit WriteLock(const fs::path& file) : path_(file.string() + ".lock") {
        descriptor_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A lock file made by another user may still be opened for reading,
        // which is all flock() needs.
        if (descriptor_ < 0 && errno == EACCES) descriptor_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor_ < 0) {
            error_ = errno;
            return;
        }
        while (::flock(descriptor_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            ::close(descriptor_);
            descriptor_ = -1;
            return;
        }
    }
    ~WriteLock() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    std::optional<std::string> problem() const {
        if (error_ == 0) return std::nullopt;
        return failure(path_, "cannot be locked", error_) + lostChanges;
    }

private:
    fs::path path_;
    int descriptor_ = -1;
    int error_ = 0;
};

}  // namespace

SettingsFile::SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}

fs::path SettingsFile::corruptCopyPath(int n) const {
    return path_.string() + (n == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(n));
}

namespace {

// Moves an unparsable file to the first free copy name; link() refuses an
// existing name, so an earlier copy is never replaced. Caller holds the lock.
std::optional<std::string> moveAside(const SettingsFile& file) {
    int error = 0;
    for (int n = 1; n <= corruptCopyLimit; ++n) {
        const fs::path copy = file.corruptCopyPath(n);
        if (::link(file.path().c_str(), copy.c_str()) == 0) {
            if (::unlink(file.path().c_str()) == 0) return std::nullopt;
            error = errno;
            break;
        }
        error = errno;
        if (error == EEXIST) continue;
        if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP) {
            // A file system without hard links: the lock keeps other writers
            // of the program out between the check and the rename.
            std::error_code ignored;
            if (fs::exists(copy, ignored) || ignored) continue;
            if (::rename(file.path().c_str(), copy.c_str()) == 0) return std::nullopt;
            error = errno;
        }
        break;
    }
    return failure(file.path(), "cannot be parsed and cannot be moved aside", error == 0 ? EEXIST : error) +
           "it is kept as it is, and " + lostChanges;
}

std::string unreadable(const fs::path& path, int error) {
    return failure(path, "cannot be read", error) + "it is kept as it is, and " + lostChanges;
}

// Temporary files of writers killed between creating and renaming them.
// Caller holds the lock, so no live writer has one open.
void removeAbandonedTemporaries(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".tmp-";
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().filename().string().rfind(prefix, 0) == 0) {
            std::error_code ignored;
            fs::remove(entry->path(), ignored);
        }
    }
}

}  // namespace

SettingsFile::Loaded SettingsFile::load() const {
    Loaded result;
    // Taken for reading too: an unparsable file is only moved aside, and
    // abandoned temporary files only removed, while no other writer is busy.
    // Without the lock (a folder this user cannot write) the file is read as is.
    const WriteLock lock(path_);
    if (!lock.problem()) removeAbandonedTemporaries(path_);

    FileText current = readWhole(path_);
    if (current.error == ENOENT) return result;  // a missing file is an empty store
    if (current.error != 0) {
        result.problem = unreadable(path_, current.error);
        return result;
    }
    if (auto document = SettingsDocument::parse(current.text)) {
        result.document = std::move(*document);
        return result;
    }
    result.problem = lock.problem() ? lock.problem() : moveAside(*this);
    return result;
}

std::optional<std::string> SettingsFile::store(const std::string& key, const SettingsValue& value,
                                               const SettingsDocument& whole) const {
    const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
    std::error_code ignored;
    fs::create_directories(folder, ignored);

    const WriteLock lock(path_);
    if (auto problem = lock.problem()) return problem;

    SettingsDocument document;
    const FileText current = readWhole(path_);
    if (current.error != 0 && current.error != ENOENT) return unreadable(path_, current.error);
    if (current.error == 0) {
        if (auto parsed = SettingsDocument::parse(current.text)) {
            document = std::move(*parsed);
        } else {
            if (auto problem = moveAside(*this)) return problem;
            document = whole;
        }
    }
    document.set(key, value);
    const std::string text = document.text();
    if (current.error == 0 && text == current.text) return std::nullopt;  // already so on disk

    std::string temporary = path_.string() + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure(folder, "cannot hold a new settings file", errno) + lostChanges;
    bool written = writeAll(fd, text);
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return failure(path_, "cannot be written", error) + lostChanges;
    }
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        error = errno;
        ::unlink(temporary.c_str());
        return failure(path_, "cannot be replaced", error) + lostChanges;
    }
    return std::nullopt;
}

std::optional<std::string> SettingsFile::flush() const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;  // replaced meanwhile: its writer flushes it
        return failure(path_, "cannot be flushed to the disk", errno) + "a system crash could lose recent changes";
    }
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!synced) {
        return failure(path_, "cannot be flushed to the disk", error) + "a system crash could lose recent changes";
    }
    // The rename itself is durable only once the folder is.
    const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return std::nullopt;
}

}  // namespace peakwell
