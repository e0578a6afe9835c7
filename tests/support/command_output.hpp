#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace peakwell::testing {

// What a short-lived helper program printed and how it ended.
struct CommandOutput {
    // The exit status as waitpid() reports it; nothing when the program did
    // not end within the time allowed (it is then stopped).
    std::optional<int> status;
    std::vector<std::string> lines;

    // Exited by itself with status 0.
    bool succeeded() const;
};

// Runs `path` with `arguments` to its end (at most `timeout`), collecting its
// standard output line by line.
CommandOutput runCommand(const std::string& path, const std::vector<std::string>& arguments,
                         const ChildProcess::Options& options = {},
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(10'000));

}  // namespace peakwell::testing
