#include "core/platform/desktop_entry_text.hpp"

#include <gtest/gtest.h>

namespace peakwell {
namespace {

struct TextCase {
    std::string value;
    std::string written;
};

TEST(DesktopEntryText, StringValuesEscapeWhatReadersWouldChange) {
    const TextCase cases[] = {
        {"/usr/bin/peakwell", "/usr/bin/peakwell"},
        {"/opt/my apps/peakwell", "/opt/my apps/peakwell"},
        {" leading", "\\sleading"},
        {"a\\b", "a\\\\b"},
        {"line\nbreak\ttab\rreturn", "line\\nbreak\\ttab\\rreturn"},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopEntryString(c.value), c.written) << c.value;
}

TEST(DesktopEntryText, ExecArgumentsAreQuotedEscapedAndFreeOfFieldCodes) {
    const TextCase cases[] = {
        // Nothing reserved: as it is.
        {"/usr/bin/peakwell", "/usr/bin/peakwell"},
        {"/home/ana/bin/peak-well_2.0+x=y", "/home/ana/bin/peak-well_2.0+x=y"},
        // A space makes it one quoted argument.
        {"/opt/my apps/peakwell", "\"/opt/my apps/peakwell\""},
        // Inside quotes ", `, $ and \ take a backslash; the string escaping
        // then doubles every backslash (four for a literal one).
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a$b", "\"/a\\\\$b\""},
        {"/a`b", "\"/a\\\\`b\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        // Other reserved characters only need the quotes.
        {"/a'b", "\"/a'b\""},
        {"/a~b;c&d|e<f>g*h?i#j(k)", "\"/a~b;c&d|e<f>g*h?i#j(k)\""},
        {"/a\tb", "\"/a\\tb\""},
        // A per cent sign is doubled, quoted or not.
        {"/50%/peakwell", "/50%%/peakwell"},
        {"/50% off/peakwell", "\"/50%% off/peakwell\""},
        // An empty argument still counts as one.
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopEntryExecArgument(c.value), c.written) << c.value;
}

}  // namespace
}  // namespace peakwell
