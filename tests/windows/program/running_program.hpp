#pragma once

// First: see windows_api.hpp.
#include "win32/platform/windows_api.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace peakwell::testing {

// A program of this build started by the test and ended with it.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& arguments);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return process_.hProcess != nullptr; }
    // Its exit code once it ended within `seconds`.
    std::optional<DWORD> waitForExit(double seconds) const;
    bool running() const { return !waitForExit(0); }

private:
    PROCESS_INFORMATION process_{};
};

// Points the user's roaming application-data folder (where the program keeps
// its settings) at a folder of the test's while it lives: Wine takes it from
// the registry, not from the environment.
class RoamingFolderRedirect {
public:
    explicit RoamingFolderRedirect(const std::filesystem::path& folder);
    ~RoamingFolderRedirect();
    RoamingFolderRedirect(const RoamingFolderRedirect&) = delete;
    RoamingFolderRedirect& operator=(const RoamingFolderRedirect&) = delete;

private:
    std::vector<BYTE> saved_;
    DWORD savedType_ = 0;
    bool hadValue_ = false;
};

// The screen's pixels over a rectangle, as the display shows them.
class ScreenCapture {
public:
    explicit ScreenCapture(const RECT& area);
    // The colour at a screen pixel inside the area (red, green, blue).
    struct Rgb {
        double red, green, blue;
    };
    Rgb at(LONG x, LONG y) const;
    // Saved as a bitmap file, for a person to look at.
    void save(const std::filesystem::path& file) const;

private:
    RECT area_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace peakwell::testing
