#include "core/platform/settings_file.hpp"

#include <system_error>

#include "core/platform/settings_file_system.hpp"

namespace peakwell {

namespace {

namespace fs = std::filesystem;
namespace files = settings_file_system;
using Failure = files::Failure;

// The most saved-aside copies looked for before giving up on a free name.
constexpr int corruptCopyLimit = 10'000;

const char* const lostChanges = "settings changed now last only until the program ends";

// The path as UTF-8 text, whatever the system's own form of it.
std::string pathText(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string failure(const fs::path& path, const std::string& what, const Failure& error) {
    return pathText(path) + " " + what + " (" + error.text + "); ";
}

// The lock every writer of the file holds while it reads, changes and
// replaces it ("<file>.lock").
class WriteLock {
public:
    explicit WriteLock(const fs::path& file) : path_(fs::path(file) += ".lock"), lock_(path_) {}

    std::optional<std::string> problem() const {
        if (!lock_.failure()) return std::nullopt;
        return failure(path_, "cannot be locked", *lock_.failure()) + lostChanges;
    }

private:
    fs::path path_;
    files::ExclusiveLock lock_;
};

}  // namespace

SettingsFile::SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}

fs::path SettingsFile::corruptCopyPath(int n) const {
    return fs::path(path_) += (n == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(n));
}

namespace {

// Moves an unparsable file to the first free copy name; a hard link refuses
// an existing name, so an earlier copy is never replaced. Caller holds the lock.
std::optional<std::string> moveAside(const SettingsFile& file) {
    Failure error{Failure::Kind::exists, "File exists"};
    for (int n = 1; n <= corruptCopyLimit; ++n) {
        const fs::path copy = file.corruptCopyPath(n);
        auto linked = files::link(file.path(), copy);
        if (!linked) {
            auto removed = files::remove(file.path());
            if (!removed) return std::nullopt;
            error = *removed;
            break;
        }
        error = *linked;
        if (error.kind == Failure::Kind::exists) continue;
        if (error.kind == Failure::Kind::noHardLinks) {
            // A file system without hard links: the lock keeps other writers
            // of the program out between the check and the rename.
            std::error_code ignored;
            if (fs::exists(copy, ignored) || ignored) continue;
            auto renamed = files::replace(file.path(), copy);
            if (!renamed) return std::nullopt;
            error = *renamed;
        }
        break;
    }
    return failure(file.path(), "cannot be parsed and cannot be moved aside", error) + "it is kept as it is, and " +
           lostChanges;
}

std::string unreadable(const fs::path& path, const Failure& error) {
    return failure(path, "cannot be read", error) + "it is kept as it is, and " + lostChanges;
}

// Temporary files of writers killed between creating and renaming them.
// Caller holds the lock, so no live writer has one open.
void removeAbandonedTemporaries(const fs::path& file) {
    const std::string prefix = pathText(file.filename()) + ".tmp-";
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (pathText(entry->path().filename()).rfind(prefix, 0) == 0) {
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

    std::string current;
    if (auto error = files::readWhole(path_, current)) {
        if (error->kind == Failure::Kind::missing) return result;  // a missing file is an empty store
        result.problem = unreadable(path_, *error);
        return result;
    }
    if (auto document = SettingsDocument::parse(current)) {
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
    std::string current;
    const auto readFailure = files::readWhole(path_, current);
    if (readFailure && readFailure->kind != Failure::Kind::missing) return unreadable(path_, *readFailure);
    if (!readFailure) {
        if (auto parsed = SettingsDocument::parse(current)) {
            document = std::move(*parsed);
        } else {
            if (auto problem = moveAside(*this)) return problem;
            document = whole;
        }
    }
    document.set(key, value);
    const std::string text = document.text();
    if (!readFailure && text == current) return std::nullopt;  // already so on disk

    fs::path temporary;
    if (auto error = files::writeTemporary(path_, text, temporary)) {
        if (temporary.empty()) return failure(folder, "cannot hold a new settings file", *error) + lostChanges;
        return failure(path_, "cannot be written", *error) + lostChanges;
    }
    if (auto error = files::replace(temporary, path_)) {
        files::remove(temporary);
        return failure(path_, "cannot be replaced", *error) + lostChanges;
    }
    return std::nullopt;
}

std::optional<std::string> SettingsFile::flush() const {
    auto error = files::flush(path_);
    if (!error || error->kind == Failure::Kind::missing)
        return std::nullopt;  // replaced meanwhile: its writer flushes it
    return failure(path_, "cannot be flushed to the disk", *error) + "a system crash could lose recent changes";
}

}  // namespace peakwell
