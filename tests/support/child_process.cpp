/*
 * Starts a program with its output on a pipe, reads that pipe line by line under a time limit, and
 * ends the process when asked or on destruction. `running()` does the non-blocking check that
 * reaps the child and stores its status; `signal()`, `wait()` and `stop()` build on it. Once the
 * status is stored the process id is not used again, because the system may give it to another
 * process. A failed start leaves the id at -1, which the methods treat as nothing to do.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include "support/build_folders.hpp"

extern char** environ;

namespace peakwell::testing {

namespace {

// The inherited environment with `changes` applied ("NAME=value" sets,
// "NAME" removes).
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) result.emplace_back(*entry);
    for (const auto& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        // The character after the name is checked too: for `HOME=/x` the entry `HOME=/root` goes,
        // but `HOMEDIR=/y` stays because a `D` follows the name.
        std::erase_if(result, [&](const std::string& existing) {
            return existing.compare(0, name.size(), name) == 0 &&
                   (existing.size() == name.size() || existing[name.size()] == '=');
        });
        if (change.find('=') != std::string::npos) result.push_back(change);
    }
    return result;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& arguments)
    : ChildProcess(path, arguments, Options{}) {}

ChildProcess::ChildProcess(const std::string& path, const std::vector<std::string>& arguments, const Options& options) {
    int pipe[2];
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile; a copy of the
    // write end there would hold the output open. The copies made by `dup2` below do not carry the
    // flag.
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    if (options.discardErrors) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    } else if (options.errorsToOutput) {
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    }

    std::vector<std::string> storage;
    storage.push_back(path);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `storage`, which must stay unchanged until the spawn
    // call is done. The same holds for `envp` and `environment`.
    std::vector<char*> argv;
    argv.reserve(storage.size());
    for (auto& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment = environmentWith(options.environment);
    std::vector<char*> envp;
    envp.reserve(environment.size());
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent's write end is closed right after this, whether or not the spawn worked; while it
    // stayed open, reading would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (result != 0) {
        ::close(pipe[0]);
        return;
    }
    pid_ = pid;
    output_ = pipe[0];
}

ChildProcess::~ChildProcess() {
    stop();
    if (output_ >= 0) ::close(output_);
}

bool ChildProcess::running() {
    if (pid_ < 0 || status_) return false;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) status_ = status;
    return !status_;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered lines are served first, even with no time left, since one read may have brought
        // several.
        if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        if (output_ < 0) return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{output_, POLLIN, 0};
        // The time left is worked out anew on each round, so interruptions do not extend it. It is
        // held at 0 or more because `poll` takes a negative value as no limit.
        const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        // A line that has only partly arrived stays in `buffered_`, so a later call can complete
        // it.
        if (ready <= 0) return std::nullopt;
        char chunk[4096];
        const auto count = ::read(output_, chunk, sizeof chunk);
        if (count <= 0) return std::nullopt;
        buffered_.append(chunk, static_cast<std::size_t>(count));
    }
}

bool ChildProcess::signal(int number) {
    // An ended child is reaped here first, so the signal is not sent to an id that is already
    // free.
    if (!running()) return false;
    return ::kill(pid_, number) == 0;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (pid_ < 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The state is checked before the deadline, so even a timeout of 0 notices a process that has
    // already ended.
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

std::optional<int> ChildProcess::stop(std::chrono::milliseconds grace) {
    if (pid_ < 0) return std::nullopt;
    if (running()) {
        ::kill(pid_, SIGTERM);
        if (!wait(grace)) {
            ::kill(pid_, SIGKILL);
            // SIGKILL cannot be caught or ignored, so this wait has no time limit.
            int status = 0;
            if (::waitpid(pid_, &status, 0) == pid_) status_ = status;
        }
    }
    return status_;
}

std::string builtExecutable(const std::string& name) {
    const char* fromEnvironment = std::getenv("PEAKWELL_BIN_DIR");
    // An empty variable counts as unset.
    const std::string directory = fromEnvironment != nullptr && *fromEnvironment ? fromEnvironment : programFolder();
    return directory + "/" + name;
}

}  // namespace peakwell::testing
