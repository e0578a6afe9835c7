// How the program chooses Qt's X11 frame transport from the user's
// environment.
#include "qt/platform/x11_frame_transport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace peakwell::ui {
namespace {

struct TransportCase {
    const char* name;
    std::optional<std::string> before;  // QT_XCB_NO_MITSHM as the user left it
    std::optional<std::string> after;   // as Qt will read it
};

void PrintTo(const TransportCase& c, std::ostream* out) { *out << c.name; }

class X11FrameTransport : public ::testing::TestWithParam<TransportCase> {
protected:
    void TearDown() override { unsetenv("QT_XCB_NO_MITSHM"); }
};

TEST_P(X11FrameTransport, TheSocketUnlessTheUserChose) {
    const TransportCase& c = GetParam();
    if (c.before) {
        setenv("QT_XCB_NO_MITSHM", c.before->c_str(), 1);
    } else {
        unsetenv("QT_XCB_NO_MITSHM");
    }
    chooseX11FrameTransport();
    const char* after = std::getenv("QT_XCB_NO_MITSHM");
    if (c.after) {
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(std::string(after), *c.after);
    } else {
        EXPECT_EQ(after, nullptr) << "still set to \"" << after << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, X11FrameTransport,
                         ::testing::Values(TransportCase{"Unset", std::nullopt, "1"},   // the socket by default
                                           TransportCase{"Zero", "0", std::nullopt},    // shared memory asked back
                                           TransportCase{"One", "1", "1"},              // the user's socket
                                           TransportCase{"OtherValue", "yes", "yes"}),  // any other choice kept
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace peakwell::ui
