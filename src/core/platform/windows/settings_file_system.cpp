#include "core/platform/settings_file_system.hpp"

#include <windows.h>

#include <algorithm>

#include "core/platform/windows/windows_text.hpp"
#include "core/platform/windows/pointer_from_integer.hpp"

namespace peakwell::settings_file_system {

namespace {

Failure failureOf(DWORD error) {
    Failure failure;
    failure.text = windows_text::errorText(error);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) failure.kind = Failure::Kind::missing;
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) failure.kind = Failure::Kind::exists;
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) failure.kind = Failure::Kind::noHardLinks;
    return failure;
}

Failure lastFailure() { return failureOf(::GetLastError()); }

// Every handle lets other processes read, write, rename and delete the file
// meanwhile, as POSIX descriptors do: a writer's rename must never fail
// because a reader has the old file open.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    return ::CreateFileW(path.c_str(), access, shareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Outcome readWhole(const std::filesystem::path& path, std::string& text) {
    const HANDLE file = openFile(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return lastFailure();
    Outcome outcome;
    char buffer[8192];
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
            outcome = lastFailure();
            break;
        }
        if (count == 0) break;
        text.append(buffer, count);
    }
    ::CloseHandle(file);
    return outcome;
}

ExclusiveLock::ExclusiveLock(const std::filesystem::path& path) {
    HANDLE file = openFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    // A lock file made by another user may still be opened for reading,
    // which is all LockFileEx needs.
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
        file = openFile(path, GENERIC_READ, OPEN_EXISTING);
    }
    if (file == INVALID_HANDLE_VALUE) {
        failure_ = lastFailure();
        return;
    }
    OVERLAPPED whole{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
        failure_ = lastFailure();
        ::CloseHandle(file);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

ExclusiveLock::~ExclusiveLock() {
    if (handle_ == -1) return;
    const auto file = pointerFromInteger<HANDLE>(handle_);
    OVERLAPPED whole{};
    ::UnlockFileEx(file, 0, 1, 0, &whole);
    ::CloseHandle(file);
}

Outcome link(const std::filesystem::path& existing, const std::filesystem::path& newName) {
    if (::CreateHardLinkW(newName.c_str(), existing.c_str(), nullptr)) return std::nullopt;
    return lastFailure();
}

Outcome remove(const std::filesystem::path& path) {
    if (::DeleteFileW(path.c_str())) return std::nullopt;
    return lastFailure();
}

Outcome replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    // One rename on the volume; write-through returns only once it is on the
    // disk. A file someone has open a moment (the background flush of the
    // previous write, a virus scanner, the search indexer) refuses to be
    // replaced until they let go, so a refusal is tried again for a while.
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return std::nullopt;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 100) {
            return failureOf(error);
        }
        ::Sleep(10);
    }
}

Outcome writeTemporary(const std::filesystem::path& target, std::string_view text, std::filesystem::path& temporary) {
    // Unique among processes by the id, among this process's threads by the
    // time; a name taken all the same is answered by CREATE_NEW, and tried again.
    HANDLE file = INVALID_HANDLE_VALUE;
    std::filesystem::path name;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        LARGE_INTEGER time{};
        ::QueryPerformanceCounter(&time);
        name = target;
        name += L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(time.QuadPart) + L"-" +
                std::to_wstring(attempt);
        file = openFile(name, GENERIC_WRITE, CREATE_NEW);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return lastFailure();
    temporary = name;
    std::size_t done = 0;
    Outcome outcome;
    while (done < text.size()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
        if (!::WriteFile(file, text.data() + done, chunk, &written, nullptr)) {
            outcome = lastFailure();
            break;
        }
        done += written;
    }
    if (!::CloseHandle(file) && !outcome) outcome = lastFailure();
    if (outcome) ::DeleteFileW(temporary.c_str());
    return outcome;
}

Outcome flush(const std::filesystem::path& path) {
    // FlushFileBuffers needs a handle open for writing; the rename that put
    // the file in place was written through already.
    const HANDLE file = openFile(path, GENERIC_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return lastFailure();
    Outcome outcome;
    if (!::FlushFileBuffers(file)) outcome = lastFailure();
    ::CloseHandle(file);
    return outcome;
}

}  // namespace peakwell::settings_file_system
