/*
 * Installs the build into a temporary prefix and offers the helpers that tests use to look at the
 * result. The install and the tests' tools both run through `runTool`, whose output is then read
 * with `exitCode` and `joined`.
 */
#include "installed_tree.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace peakwell::testing {

namespace fs = std::filesystem;

// A failed install does not throw: the outcome and the printed text are kept for the test to check
// before it uses the tree.
InstalledTree::InstalledTree() : prefix_(folder_.path() / "prefix") {
    const auto install =
        runTool(PEAKWELL_CMAKE_COMMAND, {"--install", PEAKWELL_BUILD_DIR, "--prefix", prefix_.string()});
    log_ = joined(install);
    ok_ = install.succeeded();
}

fs::path InstalledTree::scratch(const std::string& name) const {
    fs::path path = folder_.path() / name;
    fs::create_directories(path);
    return path;
}

std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code overloads a missing root gives an empty list, and an error on the way
    // ends the walk with the files found so far.
    for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_symlink() || entry->is_regular_file())
            files.push_back(fs::relative(entry->path(), root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

CommandOutput runTool(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    // The shell takes `program` as `$0` and the arguments as `$@`, so none of them needs quoting.
    // `exec` replaces the shell, so the status and any signal reach the program itself.
    std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" 2>&1", program};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return runCommand("/bin/sh", shell, {.environment = environment}, std::chrono::seconds(120));
}

int exitCode(const CommandOutput& output) {
    return output.status && WIFEXITED(*output.status) ? WEXITSTATUS(*output.status) : -1;
}

std::string joined(const CommandOutput& output) {
    std::string text;
    for (const auto& line : output.lines) text += line + "\n";
    return text;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, std::string> desktopEntryKeys(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(readText(file));
    bool inEntry = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("[")) {
            inEntry = line == "[Desktop Entry]";
        } else if (const auto equals = line.find('=');
                   inEntry && equals != std::string::npos && !line.starts_with("#")) {
            // The split is at the first `=`, so `Exec=a b=c` gives the value `a b=c`. A repeated
            // key keeps its last value.
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

}  // namespace peakwell::testing
