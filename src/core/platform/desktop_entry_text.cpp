#include "core/platform/desktop_entry_text.hpp"

#include <string_view>

namespace peakwell {

std::string desktopEntryString(const std::string& value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            case '\r': escaped += "\\r"; break;
            case ' ': escaped += i == 0 ? "\\s" : " "; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string desktopEntryExecArgument(const std::string& argument) {
    // The characters that make a launcher split or expand an argument.
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool quoted = argument.empty() || argument.find_first_of(reserved) != std::string::npos;

    std::string exec;
    if (quoted) exec += '"';
    for (const char c : argument) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
        exec += c;
        if (c == '%') exec += '%';
    }
    if (quoted) exec += '"';
    // A leading space cannot occur: a quoted argument begins with its quote.
    return desktopEntryString(exec);
}

}  // namespace peakwell
