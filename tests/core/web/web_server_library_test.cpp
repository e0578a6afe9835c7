// The page server's library is the system's shared one, loaded when the first
// page server starts: before that the program maps none of it, and when it
// cannot be had, sharing reports why and tries again like any listener that
// cannot be made.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/web/microhttpd_calls.hpp"
#include "core/web/web_viewer_transport.hpp"
#include "support/loopback_sharing_host.hpp"

namespace peakwell {
namespace {

bool mapsFileNamed(const std::string& part) {
    std::ifstream maps("/proc/self/maps");
    const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
    return text.find(part) != std::string::npos;
}

class WebServerLibraryTest : public testing::LoopbackSharingHostTest {
protected:
    void SetUp() override {
        if (!microhttpdLoadedAtRunTime()) GTEST_SKIP() << "the server's library is linked into this build";
    }

    std::shared_ptr<WebViewerTransport> transport(const std::string& libraryFile = {}) {
        WebViewerTransport::Options options;
        options.bindAddress = "127.0.0.1";
        options.serverLibraryFile = libraryFile;
        return std::make_shared<WebViewerTransport>(loop, nullptr, options);
    }
};

TEST_F(WebServerLibraryTest, IsMappedOnlyOnceSharingStarts) {
    auto pageServer = transport();
    EXPECT_FALSE(mapsFileNamed("libmicrohttpd"));
    startHost(pageServer);
    EXPECT_TRUE(host->isListening());
    EXPECT_TRUE(mapsFileNamed("libmicrohttpd"));
}

TEST_F(WebServerLibraryTest, OneThatCannotBeLoadedIsReportedAndRetried) {
    host = MobileMeterHost::create(
        loop, settings, transport("libpeakwell-absent.so.1"), [this] { return frame; }, {},
        [this](const std::string& line) { logLines.push_back(line); });
    host->toggle();
    EXPECT_FALSE(host->isListening());
    EXPECT_TRUE(host->isRetryPending());
    ASSERT_EQ(logLines.size(), 1U);
    EXPECT_NE(logLines.front().find("Cannot load the web server library: libpeakwell-absent.so.1"), std::string::npos)
        << logLines.front();
    logLines.clear();
}

}  // namespace
}  // namespace peakwell
