// A second writer of a settings file, as another instance of the program or
// a tool would be: stores one integer key again and again through the
// program's own settings store.
//
//   settings-writer FILE KEY FIRST [COUNT]
//
// Prints "loaded N" (the value it found under KEY, 0 when absent), then
// stores FIRST, FIRST + 1, ... under KEY, COUNT values or until it is
// killed, and prints each value on a line of its own once its setter has
// returned: a printed value is one the store has acknowledged.
// Exits 0; 1 when the store reported a problem with the file; 2 when a
// stored value did not read back; 64 on wrong arguments.
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "core/platform/settings_store.hpp"

namespace {

std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: settings-writer FILE KEY FIRST [COUNT]\n");
        return 64;
    }
    const auto first = number(argv[3]);
    const auto count = number(argc == 5 ? argv[4] : "-1");  // -1: until killed
    if (!first || !count || *count < -1) {
        std::fprintf(stderr, "settings-writer: FIRST and COUNT are whole numbers\n");
        return 64;
    }
    const std::string key = argv[2];

    peakwell::SettingsStore store(argv[1]);
    std::printf("loaded %lld\n", static_cast<long long>(store.integerForKey(key)));
    std::fflush(stdout);
    const std::int64_t end = *count >= 0 ? *first + *count : INT64_MAX;
    for (std::int64_t value = *first; value < end; ++value) {
        store.setInteger(key, value);
        if (store.integerForKey(key) != value) return 2;
        std::printf("%lld\n", static_cast<long long>(value));
        std::fflush(stdout);
    }
    return store.lastWriteError() ? 1 : 0;
}
