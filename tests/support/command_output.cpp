/*
 * Runs a program to its end and gathers its lines, with one deadline shared by the reading and the
 * wait for its exit.
 */
#include "support/command_output.hpp"

#include <sys/wait.h>

namespace peakwell::testing {

bool CommandOutput::succeeded() const { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

CommandOutput runCommand(const std::string& path, const std::vector<std::string>& arguments,
                         const ChildProcess::Options& options, std::chrono::milliseconds timeout) {
    CommandOutput output;
    ChildProcess process(path, arguments, options);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Reads until the output ends (the program closed it, normally by
    // exiting) or the time is up.
    for (;;) {
        // Each read gets only what remains: with 10 seconds in all and a line after 4, the next
        // read may take 6.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        auto line = process.readLine(left);
        if (!line) break;
        output.lines.push_back(std::move(*line));
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The output can end shortly before the process does, hence this wait. If it gives nothing,
    // the destructor of `process` stops the program on return, while the status stays empty.
    output.status = process.wait(std::max(left, std::chrono::milliseconds(0)));
    return output;
}

}  // namespace peakwell::testing
