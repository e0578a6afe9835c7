#pragma once

#include <string>

namespace peakwell {

// What a command-line action prints and how the program ends; the program
// prints the texts and exits with the status without starting its windows.
struct CommandOutcome {
    int exitStatus = 0;
    std::string output;  // for standard output
    std::string error;   // for standard error

    bool operator==(const CommandOutcome&) const = default;
};

}  // namespace peakwell
