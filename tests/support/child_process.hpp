#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace peakwell::testing {

// A program a test starts, with its standard output on a pipe. It is
// stopped by its own process id (never by name): stop() sends SIGTERM, waits,
// and kills it if it does not end; the destructor does the same.
class ChildProcess {
public:
    // How a program is started besides its arguments.
    struct Options {
        // "NAME=value" entries that replace or extend the inherited
        // environment; a bare "NAME" removes that variable.
        std::vector<std::string> environment;
        // Standard error goes to /dev/null instead of being inherited (for
        // chatty helpers such as the X server).
        bool discardErrors = false;
        // Standard error goes to the same pipe as standard output, so that
        // readLine() sees both (for a test that checks what a program reports).
        bool errorsToOutput = false;
    };

    // Starts `path` with `arguments`; standard input is /dev/null, standard
    // error is inherited. Check running() afterwards.
    ChildProcess(const std::string& path, const std::vector<std::string>& arguments);
    ChildProcess(const std::string& path, const std::vector<std::string>& arguments, const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();

    // The next line of its standard output (without the line feed), or
    // nothing when none arrives within `timeout` or the output ends.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);

    // Sends a signal to the process; false when it is gone.
    bool signal(int number);

    // Ends the process (SIGTERM, then SIGKILL after `grace`) and returns its
    // exit status as waitpid() reports it; nothing when it was never started.
    std::optional<int> stop(std::chrono::milliseconds grace = std::chrono::milliseconds(5000));

    // Waits up to `timeout` for the process to end by itself.
    std::optional<int> wait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffered_;
    std::optional<int> status_;
};

// The path of a built executable (in $PEAKWELL_BIN_DIR, else this build's program folder).
std::string builtExecutable(const std::string& name);

}  // namespace peakwell::testing
