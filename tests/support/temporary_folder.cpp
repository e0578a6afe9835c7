#include "support/temporary_folder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <system_error>

namespace peakwell::testing {

TemporaryFolder::TemporaryFolder() {
    // The system's temporary folder ($TMPDIR, else /tmp; %TEMP% on Windows),
    // and a name no other test has: create_directory() refuses an existing one.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        ADD_FAILURE() << "no temporary folder: " << error.message();
        return;
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("peakwell-test-" + std::to_string(random() % 1'000'000'000'000ULL));
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
    ADD_FAILURE() << "cannot create a temporary folder in " << base;
}

TemporaryFolder::~TemporaryFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace peakwell::testing
