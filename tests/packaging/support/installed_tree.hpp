#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/command_output.hpp"
#include "support/temporary_folder.hpp"

namespace peakwell::testing {

// This build installed by `cmake --install` into a temporary prefix, the
// way a user installs it from source; removed with its folder.
class InstalledTree {
public:
    InstalledTree();

    // Whether the install succeeded; log() says what it printed.
    bool ok() const { return ok_; }
    const std::string& log() const { return log_; }

    const std::filesystem::path& prefix() const { return prefix_; }
    std::filesystem::path operator/(const std::string& relative) const { return prefix_ / relative; }
    // A folder of the test's own beside the prefix.
    std::filesystem::path scratch(const std::string& name) const;

private:
    TemporaryFolder folder_;
    std::filesystem::path prefix_;
    bool ok_ = false;
    std::string log_;
};

// The files (and symbolic links) under `root`, as paths relative to it, sorted.
std::vector<std::string> filesUnder(const std::filesystem::path& root);

// Runs a program found on PATH with its standard error joined to its
// standard output (so messages and their order can be checked).
CommandOutput runTool(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});

// The exit code of a program that exited by itself, else -1.
int exitCode(const CommandOutput& output);

// All lines of an output as one text, each ended by a line feed.
std::string joined(const CommandOutput& output);

std::string readText(const std::filesystem::path& file);

// The key=value lines of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> desktopEntryKeys(const std::filesystem::path& file);

}  // namespace peakwell::testing
